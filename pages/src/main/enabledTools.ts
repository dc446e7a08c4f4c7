// The one user setting: which tool shortcuts are switched on, kept in the
// web view's local storage.

/**
 * Tool id to flag. Entries are kept as stored, whatever their type, and keys
 * that name no tool are carried along and written back.
 */
export type EnabledTools = Record<string, unknown>;

export const STORAGE_KEY = "plovet-enabled-tools";

// Deliberately not in the order of the tool list: this is the key order of
// the stored object.
export const DEFAULT_ENABLED_TOOLS: Readonly<EnabledTools> = {
  "find-cursor": true,
  "json-formatter": true,
  "color-picker": false,
  "kill-port": true,
};

/** A tool is on when its entry is truthy by the script's rules. */
export function isOn(tools: EnabledTools, id: string): boolean {
  return Boolean(tools[id]);
}

/**
 * The stored setting laid over the defaults. Anything missing, unreadable or
 * not a JSON object gives the defaults; nothing is logged or written back.
 */
export function readEnabledTools(storage?: Pick<Storage, "getItem">): EnabledTools {
  try {
    // Reaching localStorage itself can throw where storage is unavailable.
    const text = (storage ?? localStorage).getItem(STORAGE_KEY);
    if (!text) return { ...DEFAULT_ENABLED_TOOLS };
    const stored: unknown = JSON.parse(text);
    // Spreading a number, text or array would scatter index keys into the
    // setting; only an object can say anything about tools.
    if (typeof stored !== "object" || stored === null || Array.isArray(stored)) {
      return { ...DEFAULT_ENABLED_TOOLS };
    }
    return { ...DEFAULT_ENABLED_TOOLS, ...stored };
  } catch {
    return { ...DEFAULT_ENABLED_TOOLS };
  }
}

/** Writes the whole setting as compact JSON; throws when storage refuses it. */
export function writeEnabledTools(
  tools: EnabledTools,
  storage: Pick<Storage, "setItem"> = localStorage,
): void {
  storage.setItem(STORAGE_KEY, JSON.stringify(tools));
}
