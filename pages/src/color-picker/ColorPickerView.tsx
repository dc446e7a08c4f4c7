export function ColorPickerView() {
  return (
    <main className="view" data-view="ColorPickerView">
      <h1>Color Picker</h1>
    </main>
  );
}
