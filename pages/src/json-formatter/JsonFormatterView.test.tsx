import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, click, getButton, getBySelector, render, settle, textsOf, typeInto } from "../test/render.tsx";
import { JsonFormatterView } from "./JsonFormatterView.tsx";

let view: HTMLElement;
let writeText: ReturnType<typeof vi.fn<(text: string) => Promise<void>>>;

beforeEach(() => {
  writeText = vi.fn(async (_text: string) => {});
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  view = render(<JsonFormatterView />).container;
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// The shared helper types into <input> only; the input field is a <textarea>.
function typeInput(text: string) {
  const field = getBySelector<HTMLTextAreaElement>(view, ".json-section textarea");
  const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  act(() => {
    setValue.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

const press = (name: string) => click(getButton(view, name));
const search = (text: string) => typeInto(getBySelector<HTMLInputElement>(view, "#json-search"), text);
const output = () => view.querySelector<HTMLTextAreaElement>("textarea[readonly]")?.value;
const error = () => view.querySelector(".error")?.textContent;
const toasts = () => textsOf(view, ".toast");
const hasSearch = () => view.querySelector(".json-search") !== null;
const actionsDisabled = () => ["Format", "Minify", "Validate"].map((name) => getButton(view, name).disabled);

describe("input", () => {
  it("has the keyboard focus when the view is mounted", () => {
    expect(document.activeElement).toBe(view.querySelector("textarea"));
  });

  it.each([
    ["nothing", ""],
    ["blanks and line breaks", "  \n\t\r\n "],
  ])("of %s leaves the actions disabled, no Clear and no search", (_, text) => {
    typeInput("1");
    typeInput(text);
    expect(actionsDisabled()).toEqual([true, true, true]);
    expect(textsOf(view, "button")).not.toContain("Clear");
    expect(hasSearch()).toBe(false);
  });

  it("that is not JSON enables the actions but shows no search", () => {
    typeInput("{'a':1}");
    expect(actionsDisabled()).toEqual([false, false, false]);
    expect(textsOf(view, "button")).toContain("Clear");
    expect(hasSearch()).toBe(false);
  });
});

describe("Format, Minify and Validate", () => {
  it("write the value indented or compact in the output", () => {
    typeInput('{"b": [1], "a": 2, "1": 0}');
    press("Format");
    expect(output()).toBe('{\n  "1": 0,\n  "b": [\n    1\n  ],\n  "a": 2\n}');
    press("Minify");
    expect(output()).toBe('{"1":0,"b":[1],"a":2}');
  });

  it.each(["Format", "Minify"])("%s of invalid text removes the output and shows the error", (name) => {
    typeInput("[1]");
    press("Format");
    typeInput("[1, 2,]");
    press(name);
    expect(output()).toBeUndefined();
    expect(error()).toBe("Invalid JSON.");
  });

  it("Validate of invalid text shows the error; the next Format clears it", () => {
    typeInput("{'a':1}");
    press("Validate");
    expect(error()).toBe("Invalid JSON.");
    expect(toasts()).toEqual([]);
    typeInput("[]");
    press("Validate");
    expect(error()).toBeUndefined();
  });

  it("treat null as valid JSON that cannot be searched, and false as searchable", () => {
    typeInput("null");
    press("Format");
    press("Validate");
    expect(output()).toBe("null");
    expect(toasts()).toEqual(["✓ Valid JSON"]);
    expect(hasSearch()).toBe(false);
    typeInput("false");
    expect(hasSearch()).toBe(true);
  });

  it("treat text nested too deeply to write as not searchable and invalid, and keep working", () => {
    typeInput("[".repeat(100_000) + "]".repeat(100_000));
    expect(hasSearch()).toBe(false);
    press("Format");
    expect(error()).toBe("Invalid JSON.");
    press("Minify");
    expect(error()).toBe("Invalid JSON.");

    typeInput("[[1]]");
    press("Minify");
    expect(error()).toBeUndefined();
    expect(output()).toBe("[[1]]");
    expect(hasSearch()).toBe(true);
  });
});

describe("editing and clearing", () => {
  it("an edit empties the search, the output and the error", () => {
    typeInput('{"a":1}');
    press("Format");
    search("a");
    typeInput("{'a':1}");
    press("Validate");
    typeInput('{"a":2}');
    expect(getBySelector<HTMLInputElement>(view, "#json-search").value).toBe("");
    expect(output()).toBeUndefined();
    expect(error()).toBeUndefined();
  });

  it("Clear empties everything and hides both toasts", async () => {
    typeInput("[1]");
    press("Format");
    press("Copy");
    await settle();
    press("Validate");
    expect(toasts()).toEqual(["✓ Valid JSON", "✓ JSON copied"]);
    press("Clear");
    expect(view.querySelector<HTMLTextAreaElement>("textarea")!.value).toBe("");
    expect(output()).toBeUndefined();
    expect(toasts()).toEqual([]);
    expect(actionsDisabled()).toEqual([true, true, true]);
  });
});

describe("large texts", () => {
  it("live once, as the fields' values: no default value, no text node inside a field", () => {
    typeInput("[1]");
    press("Format");
    const fields = [...view.querySelectorAll("textarea")];
    expect(fields.map((field) => field.value)).toEqual(["[1]", "[\n  1\n]"]);
    expect(fields.map((field) => field.childNodes.length)).toEqual([0, 0]);
  });
});

describe("search", () => {
  const results = () =>
    [...view.querySelectorAll(".search-result")].map((r) => [r.querySelector("strong")!.textContent, r.querySelector("span")!.textContent]);
  const count = () => view.querySelector(".search-info")?.textContent;

  it("lists path and value text of each hit under its count", () => {
    typeInput('{"users": [1, 2], "name": "name"}');
    search("users");
    expect(count()).toBe("3 matches");
    expect(results()).toEqual([
      ["users", "[1,2]"],
      ["users[0]", "1"],
      ["users[1]", "2"],
    ]);
    search("NAME");
    expect(count()).toBe("2 matches");
    expect(results()).toEqual([
      ["name", "name"],
      ["name", "name"],
    ]);
  });

  it.each([
    ["one hit", "5", "5", "1 match", 1],
    ["no hit", "5", "6", "No matches", 0],
    ["more than 50 hits", JSON.stringify(Array(60).fill("x")), "x", "50+ matches", 50],
  ])("with %s reads its count", (_, json, needle, text, shown) => {
    typeInput(json);
    search(needle);
    expect(count()).toBe(text);
    expect(view.querySelectorAll(".search-result")).toHaveLength(shown);
    expect(view.querySelector(".search-results") !== null).toBe(shown > 0);
  });

  it("of blanks only shows neither count nor results", () => {
    typeInput('{" ": " "}');
    search("   ");
    expect(count()).toBeUndefined();
    expect(view.querySelector(".search-results")).toBeNull();
  });
});

describe("toasts", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    typeInput("[1]");
  });
  const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

  it("Validate shows its toast for 2000 ms, and a second press does not extend it", () => {
    press("Validate");
    wait(1500);
    press("Validate");
    expect(toasts()).toEqual(["✓ Valid JSON"]);
    wait(499);
    expect(toasts()).toEqual(["✓ Valid JSON"]);
    wait(1);
    expect(toasts()).toEqual([]);
  });

  it("Copy writes the output to the clipboard and shows its toast for 2000 ms", async () => {
    press("Format");
    press("Copy");
    await settle();
    expect(writeText).toHaveBeenCalledWith("[\n  1\n]");
    expect(toasts()).toEqual(["✓ JSON copied"]);
    wait(1999);
    expect(toasts()).toEqual(["✓ JSON copied"]);
    wait(1);
    expect(toasts()).toEqual([]);
  });
});

describe("a refused clipboard", () => {
  it.each([
    ["rejects", () => writeText.mockRejectedValueOnce(new Error("denied"))],
    ["is missing", () => Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true })],
  ])("that %s shows the error and keeps the output; a later copy leaves the error", async (_, refuse) => {
    typeInput("[1]");
    press("Minify");
    refuse();
    press("Copy");
    await settle();
    expect(error()).toBe("Could not copy the JSON.");
    expect(output()).toBe("[1]");
    expect(toasts()).toEqual([]);

    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    press("Copy");
    await settle();
    expect(toasts()).toEqual(["✓ JSON copied"]);
    expect(error()).toBe("Could not copy the JSON.");
  });
});

describe("for assistive technology", () => {
  // The name a screen reader gives a field labelled by other elements.
  const nameOf = (element: Element | null) =>
    (element?.getAttribute("aria-labelledby") ?? "")
      .split(" ")
      .map((id) => document.getElementById(id)?.textContent ?? "")
      .join(" ");

  it("names the two text areas by their visible labels", () => {
    typeInput('{"a":1}');
    press("Format");
    expect([nameOf(view.querySelector("textarea:not([readonly])")), nameOf(view.querySelector("textarea[readonly]"))])
      .toEqual(["Input", "Output"]);
  });

  it.each([
    { what: "the error", setup: () => (typeInput("{"), press("Format")), selector: ".error", role: "alert" },
    { what: "the validation toast", setup: () => (typeInput("1"), press("Validate")), selector: ".toast", role: "status" },
    {
      what: "the copy toast",
      setup: async () => (typeInput("1"), press("Format"), press("Copy"), await settle()),
      selector: ".toast",
      role: "status",
    },
    { what: "the search count", setup: () => (typeInput('{"a":1}'), search("a")), selector: ".search-info", role: "status" },
  ])("makes $what a live region", async ({ setup, selector, role }) => {
    await setup();
    expect(getBySelector(view, selector).getAttribute("role")).toBe(role);
  });
});
