import { isWritable } from "./search.ts";

// Reading and writing JSON text for the formatter, through the engine's own
// JSON.parse and JSON.stringify so that numbers, escapes and property order
// come out exactly as ECMAScript defines them.

/** A value as JSON.parse produces it. */
export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

/**
 * How Format and Minify lay out the text they write: "indented" puts each
 * element and member on its own line, two spaces per level; "compact" has no
 * white space between tokens.
 */
export type Layout = "indented" | "compact";

// JSON.parse throws SyntaxError for text that is not JSON, and RangeError when
// the text nests deeper than the engine's stack allows; both mean "not read".
function read(text: string): { value: JsonValue } | undefined {
  try {
    return { value: JSON.parse(text) as JsonValue };
  } catch {
    return undefined;
  }
}

// JSON.stringify recurses and throws RangeError on values nested too deeply,
// even when JSON.parse (iterative in some engines) accepted them.
function write(value: JsonValue, layout: Layout): string | undefined {
  try {
    return JSON.stringify(value, null, layout === "indented" ? 2 : undefined);
  } catch {
    return undefined;
  }
}

/** True when JSON.parse accepts `text`. */
export function isValidJson(text: string): boolean {
  return read(text) !== undefined;
}

/**
 * `text` read and written again in `layout`, or undefined when it is not JSON
 * or nests too deeply for the engine to write.
 */
export function rewriteJson(text: string, layout: Layout): string | undefined {
  const parsed = read(text);
  return parsed && write(parsed.value, layout);
}

/**
 * The value the search runs over, or undefined when there is none: text that
 * is not JSON, the literal null, or a value nested too deeply to be written
 * back (the search shows values as compact JSON, so it could not show it).
 */
export function readSearchable(text: string): JsonValue | undefined {
  const parsed = read(text);
  if (!parsed || parsed.value === null) return undefined;
  if (!isWritable(parsed.value)) return undefined;
  return parsed.value;
}
