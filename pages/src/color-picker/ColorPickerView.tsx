import { keepTabInside } from "../focus.ts";
import { useCopyColor } from "./useCopyColor.ts";
import { usePickedColor } from "./usePickedColor.ts";

export function ColorPickerView() {
  const { color, errorText, setErrorText } = usePickedColor();
  const { copied, copyColor } = useCopyColor(setErrorText);

  return (
    <main className="color-picker" data-view="ColorPickerView" onKeyDown={keepTabInside}>
      <header>
        <h1>Color Picker</h1>
        <p>Place your cursor over a color and press ⌘ ⇧ C.</p>
      </header>

      <section className="color-preview-container">
        <div className="color-preview" style={{ backgroundColor: color.hex }}>
          <span>{color.hex}</span>
        </div>
      </section>

      {errorText !== "" && <p className="error">{errorText}</p>}

      <section className="color-info">
        <div className="color-value">
          <span>HEX</span>
          <strong>{color.hex}</strong>
        </div>
        <div className="color-value">
          <span>RGB</span>
          <strong>
            {color.red}, {color.green}, {color.blue}
          </strong>
        </div>
      </section>

      <button type="button" className="color-copy-button" onClick={() => void copyColor(color.hex)}>
        Copy
      </button>

      {copied && <div className="toast">✓ Color copied</div>}
    </main>
  );
}
