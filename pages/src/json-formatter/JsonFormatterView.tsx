export function JsonFormatterView() {
  return (
    <main className="view" data-view="JsonFormatterView">
      <h1>JSON Formatter</h1>
    </main>
  );
}
