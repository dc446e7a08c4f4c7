import { useLayoutEffect, type RefObject } from "react";

/**
 * Gives `field` the text in `text` by one assignment of its value, before the next paint,
 * whenever `version` changes or the field appears (`shown`). A controlled field would have
 * React keep the text in its props and also write it as the field's default value: a second
 * copy, which the web view holds as a text node.
 */
export function useFieldText(
  field: RefObject<HTMLTextAreaElement | null>,
  text: RefObject<string>,
  version: number,
  shown: boolean,
): void {
  useLayoutEffect(() => {
    const element = field.current;
    if (!element || element.value === text.current) return;
    // Emptied first: a text replaced by the next one straight away stays held by the web view
    // (about 100 MiB after a 5 MB Format, then Minify, then Clear; a few MiB this way).
    element.value = "";
    element.value = text.current;
  }, [field, text, version, shown]);

  // A field taken out of the page lives on until it is collected, and with it its text and
  // the web view's layout of it: empty it as it goes.
  useLayoutEffect(() => {
    const element = field.current;
    return () => {
      if (element) element.value = "";
    };
  }, [field, shown]);
}
