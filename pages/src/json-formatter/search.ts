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

// Nesting up to this depth is written by JSON.stringify in every engine we run on; only a
// value nested deeper is tried for real, so an ordinary edit never pays for a whole write.
const SURELY_WRITABLE_DEPTH = 1000;

/**
 * False when `root` nests too deeply for JSON.stringify to write it (it recurses, while
 * JSON.parse may not): the search shows matches as compact JSON, so it could not show them.
 */
export function isWritable(root: JsonValue): boolean {
  if (!nestsDeeperThan(root, SURELY_WRITABLE_DEPTH)) return true;
  try {
    JSON.stringify(root);
    return true;
  } catch {
    return false;
  }
}

// An explicit stack as in the search, of containers only and in any order: only the
// depth counts here.
function nestsDeeperThan(root: JsonValue, limit: number): boolean {
  if (!isContainer(root)) return false;
  const containers: Container[] = [root];
  const depths: number[] = [1];
  while (containers.length > 0) {
    const container = containers.pop()!;
    const depth = depths.pop()!;
    if (depth > limit) return true;
    for (const value of Array.isArray(container) ? container : Object.values(container)) {
      if (isContainer(value)) {
        containers.push(value);
        depths.push(depth + 1);
      }
    }
  }
  return false;
}

/** The count line under the search field: "No matches", "1 match", "7 matches", "50+ matches". */
export function matchCountText(count: number): string {
  if (count === 0) return "No matches";
  const plus = count >= SEARCH_HIT_LIMIT ? "+" : "";
  return `${count}${plus} match${count === 1 ? "" : "es"}`;
}
