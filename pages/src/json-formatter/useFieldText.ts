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
    if (element && element.value !== text.current) element.value = text.current;
  }, [field, text, version, shown]);
}
