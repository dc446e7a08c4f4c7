import type { JsonValue } from "./json.ts";

/** One match: where it sits in the value, and the value as shown. */
export interface SearchHit {
  /** Such as user.name, items[2].price or [1][0]; empty for a top-level scalar. */
  path: string;
  /** A string as it is, anything else as compact JSON. */
  value: string;
}

/** The search stops collecting here; the count then reads "50+ matches". */
export const SEARCH_HIT_LIMIT = 50;

type Container = JsonValue[] | { [key: string]: JsonValue };

function isContainer(value: JsonValue): value is Container {
  return typeof value === "object" && value !== null;
}

function valueText(value: JsonValue): string {
  return typeof value === "string" ? value : JSON.stringify(value);
}

// An array or object still being walked: `next` is the index of the next
// element, or of the next key in `keys`.
interface Frame {
  container: Container;
  path: string;
  keys: string[] | undefined;
  next: number;
}

function frame(container: Container, path: string): Frame {
  return { container, path, keys: Array.isArray(container) ? undefined : Object.keys(container), next: 0 };
}

/**
 * The first matches of `searchText` in `root`, in document order.
 *
 * Matching is a case-insensitive substring test of the untrimmed search text
 * against paths, value texts and keys; text that is blank when trimmed finds
 * nothing. A member whose key and value both match is listed twice.
 */
export function searchJson(root: JsonValue, searchText: string): SearchHit[] {
  if (searchText.trim() === "") return [];
  const needle = searchText.toLowerCase();
  const contains = (text: string) => text.toLowerCase().includes(needle);

  const hits: SearchHit[] = [];
  const consider = (path: string, value: JsonValue) => {
    if (hits.length >= SEARCH_HIT_LIMIT) return;
    const text = valueText(value);
    if (contains(path) || contains(text)) hits.push({ path, value: text });
  };

  if (!isContainer(root)) {
    consider("", root);
    return hits;
  }

  try {
    // An explicit stack rather than recursion, so that no depth of nesting
    // can overflow the script stack.
    const stack: Frame[] = [frame(root, "")];
    while (stack.length > 0 && hits.length < SEARCH_HIT_LIMIT) {
      const top = stack[stack.length - 1]!;
      if (Array.isArray(top.container)) {
        if (top.next >= top.container.length) {
          stack.pop();
          continue;
        }
        const index = top.next++;
        const path = `${top.path}[${index}]`;
        const element = top.container[index] as JsonValue;
        if (isContainer(element)) stack.push(frame(element, path));
        else consider(path, element);
      } else {
        const keys = top.keys!;
        if (top.next >= keys.length) {
          stack.pop();
          continue;
        }
        const key = keys[top.next++]!;
        const path = stack.length === 1 ? key : `${top.path}.${key}`;
        const value = top.container[key] as JsonValue;
        if (contains(key)) consider(path, value);
        if (isContainer(value)) stack.push(frame(value, path));
        else if (contains(String(value))) consider(path, value);
      }
    }
  } catch (err) {
    // Showing a matched array or object writes it as compact JSON, which
    // recurses; a value too deep for that has no results rather than a
    // broken view.
    if (err instanceof RangeError) return [];
    throw err;
  }
  return hits;
}

/** The count line under the search field: "No matches", "1 match", "7 matches", "50+ matches". */
export function matchCountText(count: number): string {
  if (count === 0) return "No matches";
  const plus = count >= SEARCH_HIT_LIMIT ? "+" : "";
  return `${count}${plus} match${count === 1 ? "" : "es"}`;
}
