import { useMemo, useRef, useState } from "react";
import { isValidJson, readSearchable, rewriteJson, type Layout } from "./json.ts";
import { matchCountText, searchJson } from "./search.ts";
import { useToastFlag } from "./useToastFlag.ts";

const INVALID_JSON = "Invalid JSON.";
const COPY_FAILED = "Could not copy the JSON.";

/** Formats, minifies, validates and searches JSON typed or pasted by the user, all inside the page. */
export function JsonFormatterView() {
  const [inputText, setInputText] = useState("");
  const [outputText, setOutputText] = useState("");
  const [errorText, setErrorText] = useState("");
  const [searchText, setSearchText] = useState("");
  const validated = useToastFlag();
  const copied = useToastFlag();
  const inputRef = useRef<HTMLTextAreaElement>(null);

  const hasInput = useMemo(() => inputText.trim() !== "", [inputText]);
  // undefined: nothing to search (no input, not JSON, null, or too deep).
  const searchable = useMemo(() => (hasInput ? readSearchable(inputText) : undefined), [hasInput, inputText]);
  const searchHits = useMemo(
    () => (searchable === undefined ? [] : searchJson(searchable, searchText)),
    [searchable, searchText],
  );
  const searching = searchText.trim() !== "";

  function editInput(text: string) {
    setInputText(text);
    setOutputText("");
    setSearchText("");
    setErrorText("");
    validated.hide();
  }

  function clearAll() {
    setInputText("");
    setOutputText("");
    setSearchText("");
    setErrorText("");
    validated.hide();
    copied.hide();
    // "Clear" itself goes away with the input; the field is where typing goes next.
    inputRef.current?.focus();
  }

  // Format and Minify.
  function rewriteInput(layout: Layout) {
    setErrorText("");
    validated.hide();
    const output = rewriteJson(inputText, layout);
    setOutputText(output ?? "");
    if (output === undefined) setErrorText(INVALID_JSON);
  }

  function validateInput() {
    setErrorText("");
    validated.hide();
    if (isValidJson(inputText)) validated.show();
    else setErrorText(INVALID_JSON);
  }

  async function copyOutput() {
    if (outputText === "") return;
    try {
      await navigator.clipboard.writeText(outputText);
      copied.show();
    } catch {
      // Also reached when the web view offers no clipboard at all.
      setErrorText(COPY_FAILED);
    }
  }

  return (
    <main className="json-formatter" data-view="JsonFormatterView">
      <header>
        <h1>JSON Formatter</h1>
        <p>Format, minify, validate, and search your JSON.</p>
      </header>

      <section className="json-section">
        <div className="json-section-header">
          <strong>Input</strong>
          {hasInput && (
            <button type="button" className="secondary-button" onClick={clearAll}>
              Clear
            </button>
          )}
        </div>
        <textarea
          ref={inputRef}
          value={inputText}
          onChange={(e) => editInput(e.target.value)}
          placeholder="Paste your JSON here..."
          spellCheck={false}
          autoFocus
        />
        <div className="json-actions">
          <button type="button" disabled={!hasInput} onClick={() => rewriteInput("indented")}>
            Format
          </button>
          <button type="button" disabled={!hasInput} onClick={() => rewriteInput("compact")}>
            Minify
          </button>
          <button type="button" disabled={!hasInput} onClick={validateInput}>
            Validate
          </button>
        </div>
      </section>

      {errorText !== "" && <p className="error">{errorText}</p>}

      {searchable !== undefined && (
        <section className="json-search">
          <label htmlFor="json-search">Search</label>
          <input
            id="json-search"
            type="text"
            value={searchText}
            onChange={(e) => setSearchText(e.target.value)}
            placeholder="Search for a property or value..."
            spellCheck={false}
          />
          {searching && <div className="search-info">{matchCountText(searchHits.length)}</div>}
          {searching && searchHits.length > 0 && (
            <div className="search-results">
              {searchHits.map((hit, index) => (
                <div className="search-result" key={`${hit.path}-${index}`}>
                  <strong>{hit.path}</strong>
                  <span>{hit.value}</span>
                </div>
              ))}
            </div>
          )}
        </section>
      )}

      {outputText !== "" && (
        <section className="json-section">
          <div className="json-section-header">
            <strong>Output</strong>
            <button type="button" className="secondary-button" onClick={() => void copyOutput()}>
              Copy
            </button>
          </div>
          <textarea value={outputText} readOnly spellCheck={false} />
        </section>
      )}

      {validated.shown && <div className="toast">✓ Valid JSON</div>}
      {copied.shown && <div className="toast">✓ JSON copied</div>}
    </main>
  );
}
