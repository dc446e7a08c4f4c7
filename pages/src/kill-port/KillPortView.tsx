export function KillPortView() {
  return (
    <main className="view" data-view="KillPortView">
      <h1>Kill Port</h1>
    </main>
  );
}
