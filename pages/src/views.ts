import type { ComponentType } from "react";
import { ColorPickerView } from "./color-picker/ColorPickerView.tsx";
import { JsonFormatterView } from "./json-formatter/JsonFormatterView.tsx";
import { KillPortView } from "./kill-port/KillPortView.tsx";
import { MainView } from "./main/MainView.tsx";

// Each tool window is opened by the native side with its own label; the
// labels must match exactly. Any other label, "main" included, is the main
// window.
const TOOL_VIEWS: ReadonlyArray<readonly [string, ComponentType]> = [
  ["json-formatter", JsonFormatterView],
  ["color-picker", ColorPickerView],
  ["kill-port", KillPortView],
];

/** The view to show in the window labelled `label`. */
export function chooseView(label: string): ComponentType {
  for (const [toolLabel, view] of TOOL_VIEWS) {
    if (label === toolLabel) return view;
  }
  return MainView;
}
