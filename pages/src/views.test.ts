import { describe, expect, it } from "vitest";
import { ColorPickerView } from "./color-picker/ColorPickerView.tsx";
import { JsonFormatterView } from "./json-formatter/JsonFormatterView.tsx";
import { KillPortView } from "./kill-port/KillPortView.tsx";
import { MainView } from "./main/MainView.tsx";
import { chooseView } from "./views.ts";

describe("chooseView", () => {
  it.each([
    ["main", MainView],
    ["json-formatter", JsonFormatterView],
    ["color-picker", ColorPickerView],
    ["kill-port", KillPortView],
    // Labels match exactly: no case folding, no trimming.
    ["KILL-PORT", MainView],
    ["kill-port ", MainView],
    ["", MainView],
    ["other", MainView],
  ])("label %j shows %o", (label, view) => {
    expect(chooseView(label)).toBe(view);
  });
});
