import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ColorPickerView } from "./color-picker/ColorPickerView.tsx";
import { JsonFormatterView } from "./json-formatter/JsonFormatterView.tsx";
import { MainView } from "./main/MainView.tsx";
import { installFakeHost, removeFakeHost } from "./test/fake-host.ts";
import { focusedName, pressTab } from "./test/keyboard.ts";
import { cleanup, click, getButton, getBySelector, render, settle } from "./test/render.tsx";

beforeEach(() => {
  const host = installFakeHost("main");
  host.answer("register_shortcut", () => null);
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  removeFakeHost();
});

const SWITCHES = ["Toggle Find Cursor", "Toggle JSON Formatter", "Toggle Kill Port"];

describe("Tab at the ends of a page", () => {
  it.each([
    // The disabled Color Picker switch is no stop; past the last switch the
    // focus comes round to the first, never to the page itself.
    { from: "Toggle Kill Port", shift: false, to: "Toggle Find Cursor" },
    { from: "Toggle Find Cursor", shift: true, to: "Toggle Kill Port" },
    { from: "Toggle Find Cursor", shift: false, to: "Toggle JSON Formatter" },
    { from: "Toggle JSON Formatter", shift: true, to: "Toggle Find Cursor" },
  ])("main: Tab (shift $shift) from $from goes to $to", async ({ from, shift, to }) => {
    const { container } = render(<MainView />);
    await settle();
    getButton(container, from).focus();
    pressTab(shift);
    expect(focusedName()).toBe(to);
  });

  it("main: a full round of Tab visits each switch once", async () => {
    const { container } = render(<MainView />);
    await settle();
    getButton(container, "Toggle Find Cursor").focus();
    const visited = [focusedName()];
    for (let i = 0; i < 3; i++) {
      pressTab();
      visited.push(focusedName());
    }
    expect(visited).toEqual([...SWITCHES, SWITCHES[0]]);
  });

  it("colour view: Tab keeps the focus on its one button", async () => {
    const { container } = render(<ColorPickerView />);
    await settle();
    getButton(container, "Copy").focus();
    expect([pressTab(), pressTab(true)]).toEqual([getButton(container, "Copy"), getButton(container, "Copy")]);
  });
});

describe("Tab in the JSON formatter", () => {
  function typeJson(container: HTMLElement, text: string) {
    const field = getBySelector<HTMLTextAreaElement>(container, "textarea");
    const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(field, text);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
  }

  it("comes round from the last control to the first and back, never to the page", async () => {
    const { container } = render(<JsonFormatterView />);
    typeJson(container, '{"a":1}');
    click(getButton(container, "Format"));
    const first = getButton(container, "Clear");
    const last = getBySelector(container, "textarea[readonly]");
    last.focus();
    expect(pressTab()).toBe(first);
    expect(pressTab(true)).toBe(last);
  });
});

describe("JSON formatter Clear", () => {
  it("gives the focus to the input field, so typing goes there", async () => {
    const { container } = render(<JsonFormatterView />);
    const field = getBySelector<HTMLTextAreaElement>(container, "textarea");
    const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(field, '{"a":1}');
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    const clear = getButton(container, "Clear");
    clear.focus();

    click(clear);
    expect(container.querySelector("textarea")!.value).toBe("");
    expect(document.activeElement).toBe(container.querySelector("textarea"));
  });
});
