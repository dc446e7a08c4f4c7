/** The ids that name a tool, its shortcut and, for the last three, its window. */
export type ToolId = "find-cursor" | "json-formatter" | "kill-port" | "color-picker";

export interface ToolInfo {
  id: ToolId;
  name: string;
  description: string;
  /** Display text only; the native side owns the real key combination. */
  shortcut: string;
  /** Not available yet: its switch is inert and its shortcut never registered here. */
  disabled: boolean;
}

// The order of the cards, and of the registrations at load.
export const TOOLS: readonly ToolInfo[] = [
  {
    id: "find-cursor",
    name: "Find Cursor",
    description: "Move your cursor to the center of your screen and temporarily make it larger.",
    shortcut: "⌘ ⇧ Space",
    disabled: false,
  },
  {
    id: "json-formatter",
    name: "JSON Formatter",
    description: "Format and validate JSON instantly with a keyboard shortcut.",
    shortcut: "⌘ ⇧ J",
    disabled: false,
  },
  {
    id: "kill-port",
    name: "Kill Port",
    description: "Find processes using listening ports and terminate them instantly.",
    shortcut: "⌘ ⇧ P",
    disabled: false,
  },
  {
    id: "color-picker",
    name: "Color Picker",
    description: "Pick colors directly from your screen and copy their values.",
    shortcut: "⌘ ⇧ C",
    disabled: true,
  },
];
