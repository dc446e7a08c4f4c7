import { useMemo, useRef, useState } from "react";
import { readSearchable, type JsonValue } from "./json.ts";
import { searchJson, type SearchHit } from "./search.ts";
import { useFieldText } from "./useFieldText.ts";

/**
 * The input and output texts of the JSON view, the value read from the input, and the fields
 * that show them.
 *
 * Documents run to megabytes, so their texts and the parsed value stay out of React's state and
 * props: each text lives once, in its field, and in a ref the handlers read. React keeps the
 * state of earlier renders for a while, and would keep a copy of every large text with it.
 */
export function useJsonTexts(searchText: string) {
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

  const searchHits: SearchHit[] = useMemo(
    () => (searchable.current === undefined ? [] : searchJson(searchable.current, searchText)),
    // The input's version stands for the value read from it.
    [inputVersion, searchText],
  );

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

  // The input field is the user's: it is written only to empty it, here.
  function clear() {
    if (inputField.current) inputField.current.value = "";
    setInput("");
    setOutput("");
  }

  return {
    inputField,
    outputField,
    input: () => inputText.current,
    output: () => outputText.current,
    hasInput,
    hasOutput,
    canSearch,
    searchHits,
    setInput,
    setOutput,
    clear,
  };
}
