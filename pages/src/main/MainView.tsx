export function MainView() {
  return (
    <main className="view" data-view="MainView">
      <h1>Plovet</h1>
    </main>
  );
}
