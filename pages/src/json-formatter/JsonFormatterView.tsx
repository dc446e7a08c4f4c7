import { useId, useMemo, useRef, useState } from "react";
import { keepTabInside } from "../focus.ts";
import { isValidJson, readSearchable, rewriteJson, type JsonValue, type Layout } from "./json.ts";
import { matchCountText, searchJson } from "./search.ts";
import { useFieldText } from "./useFieldText.ts";
import { useToastFlag } from "../useToastFlag.ts";

const INVALID_JSON = "Invalid JSON.";
const COPY_FAILED = "Could not copy the JSON.";

/**
 * Formats, minifies, validates and searches JSON typed or pasted by the user, all inside the page.
 *
 * Documents run to megabytes, so their texts and the parsed value stay out of React's state and
 * props: each text lives once, in its field, and in a ref the handlers read. React keeps the
 * state of earlier renders for a while, and would keep a copy of every large text with it.
 */
export function JsonFormatterView() {
  const inputField = useRef<HTMLTextAreaElement>(null);
  const outputField = useRef<HTMLTextAreaElement>(null);
  const inputText = useRef("");
  const outputText = useRef("");
  // undefined: nothing to search (no input, not JSON, null, or too deep).
  const searchable = useRef<JsonValue | undefined>(undefined);
  // Counts the changes of the texts above, so that a render follows each one.
  const [inputVersion, setInputVersion] = useState(0);
  const [outputVersion, setOutputVersion] = useState(0);
  const [hasInput, setHasInput] = useState(false);
  const [hasOutput, setHasOutput] = useState(false);
  const [canSearch, setCanSearch] = useState(false);
  const [errorText, setErrorText] = useState("");
  const [searchText, setSearchText] = useState("");
  const inputLabel = useId();
  const outputLabel = useId();
  const validated = useToastFlag();
  const copied = useToastFlag();

  const searchHits = useMemo(
    () => (searchable.current === undefined ? [] : searchJson(searchable.current, searchText)),
    // The input's version stands for the value read from it.
    [inputVersion, searchText],
  );
  const searching = searchText.trim() !== "";

  useFieldText(outputField, outputText, outputVersion, hasOutput);

  function setInput(text: string) {
    inputText.current = text;
    const present = text.trim() !== "";
    searchable.current = present ? readSearchable(text) : undefined;
    setHasInput(present);
    setCanSearch(searchable.current !== undefined);
    setInputVersion((v) => v + 1);
  }

  function setOutput(text: string) {
    outputText.current = text;
    setHasOutput(text !== "");
    setOutputVersion((v) => v + 1);
  }

  function editInput(text: string) {
    setInput(text);
    setOutput("");
    setSearchText("");
    setErrorText("");
    validated.hide();
  }

  function clearAll() {
    if (inputField.current) {
      inputField.current.value = "";
      inputField.current.focus();
    }
    setInput("");
    setOutput("");
    setSearchText("");
    setErrorText("");
    validated.hide();
    copied.hide();
  }

  // Format and Minify.
  function rewriteInput(layout: Layout) {
    setErrorText("");
    validated.hide();
    const output = rewriteJson(inputText.current, layout);
    setOutput(output ?? "");
    if (output === undefined) setErrorText(INVALID_JSON);
  }

  function validateInput() {
    setErrorText("");
    validated.hide();
    if (isValidJson(inputText.current)) validated.show();
    else setErrorText(INVALID_JSON);
  }

  async function copyOutput() {
    const text = outputText.current;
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
          {hasInput && (
            <button type="button" className="secondary-button" onClick={clearAll}>
              Clear
            </button>
          )}
        </div>
        <textarea
          ref={inputField}
          aria-labelledby={inputLabel}
          onChange={(e) => editInput(e.target.value)}
          placeholder="Paste your JSON here..."
          spellCheck={false}
          autoComplete="off"
          autoCorrect="off"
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

      {errorText !== "" && (
        <p className="error" role="alert">
          {errorText}
        </p>
      )}

      {canSearch && (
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
          {searching && <div className="search-info" role="status">{matchCountText(searchHits.length)}</div>}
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

      {hasOutput && (
        <section className="json-section">
          <div className="json-section-header">
            <strong id={outputLabel}>Output</strong>
            <button type="button" className="secondary-button" onClick={() => void copyOutput()}>
              Copy
            </button>
          </div>
          <textarea ref={outputField} aria-labelledby={outputLabel} readOnly spellCheck={false} autoComplete="off" autoCorrect="off" />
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
