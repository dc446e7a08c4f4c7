import { useId, useState } from "react";
import { keepTabInside } from "../focus.ts";
import { useToastFlag } from "../useToastFlag.ts";
import { isValidJson, rewriteJson, type Layout } from "./json.ts";
import { JsonSearch } from "./JsonSearch.tsx";
import { useJsonTexts } from "./useJsonTexts.ts";

const INVALID_JSON = "Invalid JSON.";
const COPY_FAILED = "Could not copy the JSON.";

/** Formats, minifies, validates and searches JSON typed or pasted by the user, all inside the page. */
export function JsonFormatterView() {
  const [errorText, setErrorText] = useState("");
  const [searchText, setSearchText] = useState("");
  const texts = useJsonTexts(searchText);
  const inputLabel = useId();
  const outputLabel = useId();
  const validated = useToastFlag();
  const copied = useToastFlag();

  // Input
  function editInput(text: string) {
    texts.setInput(text);
    texts.setOutput("");
    setSearchText("");
    setErrorText("");
    validated.hide();
  }

  function clearAll() {
    texts.clear();
    texts.inputField.current?.focus();
    setSearchText("");
    setErrorText("");
    validated.hide();
    copied.hide();
  }

  // Actions: Format and Minify
  function rewriteInput(layout: Layout) {
    setErrorText("");
    validated.hide();
    const output = rewriteJson(texts.input(), layout);
    texts.setOutput(output ?? "");
    if (output === undefined) setErrorText(INVALID_JSON);
  }

  // Actions: Validate
  function validateInput() {
    setErrorText("");
    validated.hide();
    if (isValidJson(texts.input())) validated.show();
    else setErrorText(INVALID_JSON);
  }

  // Output
  async function copyOutput() {
    const text = texts.output();
    if (text === "") return;
    try {
      await navigator.clipboard.writeText(text);
      copied.show();
    } catch {
      // Also reached when the web view offers no clipboard at all.
      setErrorText(COPY_FAILED);
    }
  }

  return (
    <main className="json-formatter" data-view="JsonFormatterView" onKeyDown={keepTabInside}>
      <header>
        <h1>JSON Formatter</h1>
        <p>Format, minify, validate, and search your JSON.</p>
      </header>

      <section className="json-section">
        <div className="json-section-header">
          <strong id={inputLabel}>Input</strong>
          {texts.hasInput && (
            <button type="button" className="secondary-button" onClick={clearAll}>
              Clear
            </button>
          )}
        </div>
        <textarea
          ref={texts.inputField}
          aria-labelledby={inputLabel}
          onChange={(e) => editInput(e.target.value)}
          placeholder="Paste your JSON here..."
          spellCheck={false}
          autoComplete="off"
          autoCorrect="off"
          autoFocus
        />
        <div className="json-actions">
          <button type="button" disabled={!texts.hasInput} onClick={() => rewriteInput("indented")}>
            Format
          </button>
          <button type="button" disabled={!texts.hasInput} onClick={() => rewriteInput("compact")}>
            Minify
          </button>
          <button type="button" disabled={!texts.hasInput} onClick={validateInput}>
            Validate
          </button>
        </div>
      </section>

      {errorText !== "" && (
        <p className="error" role="alert">
          {errorText}
        </p>
      )}

      {texts.canSearch && <JsonSearch text={searchText} hits={texts.searchHits} onTextChange={setSearchText} />}

      {texts.hasOutput && (
        <section className="json-section">
          <div className="json-section-header">
            <strong id={outputLabel}>Output</strong>
            <button type="button" className="secondary-button" onClick={() => void copyOutput()}>
              Copy
            </button>
          </div>
          <textarea
            ref={texts.outputField}
            aria-labelledby={outputLabel}
            readOnly
            spellCheck={false}
            autoComplete="off"
            autoCorrect="off"
          />
        </section>
      )}

      {validated.shown && (
        <div className="toast" role="status">
          ✓ Valid JSON
        </div>
      )}
      {copied.shown && (
        <div className="toast" role="status">
          ✓ JSON copied
        </div>
      )}
    </main>
  );
}
