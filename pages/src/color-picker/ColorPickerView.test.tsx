import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, removeFakeHost, type FakeHost } from "../test/fake-host.ts";
import { cleanup, click, getButton, getBySelector, render, settle, textsOf } from "../test/render.tsx";
import { ColorPickerView } from "./ColorPickerView.tsx";

const RED = { hex: "#FF0000", red: 255, green: 0, blue: 0 };

let host: FakeHost;
let writeText: ReturnType<typeof vi.fn<(text: string) => Promise<void>>>;
let consoleError: ReturnType<typeof vi.spyOn>;
let consoleLog: ReturnType<typeof vi.spyOn>;

function setClipboard(value: unknown) {
  Object.defineProperty(navigator, "clipboard", { value, configurable: true });
}

beforeEach(() => {
  vi.useFakeTimers();
  host = installFakeHost("color-picker");
  writeText = vi.fn(async (_text: string) => {});
  setClipboard({ writeText });
  consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
  consoleLog = vi.spyOn(console, "log").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  removeFakeHost();
  setClipboard(undefined);
  vi.restoreAllMocks();
  vi.useRealTimers();
});

async function mountColorPicker() {
  const view = render(<ColorPickerView />);
  await settle();
  return view;
}

function shown(root: ParentNode) {
  const preview = getBySelector(root, ".color-preview");
  return {
    preview: preview.style.backgroundColor,
    caption: preview.querySelector("span")?.textContent,
    rows: textsOf(root, ".color-info .color-value strong"),
    error: root.querySelector("p.error")?.textContent ?? null,
    toast: root.querySelector(".toast")?.textContent ?? null,
  };
}

function emit(payload: unknown) {
  act(() => host.emit("color-picked", payload));
}

async function copy(root: ParentNode) {
  click(getButton(root, "Copy"));
  await settle();
}

describe("ColorPickerView colour", () => {
  it("starts with the accent colour and one subscription, ended on unmount", async () => {
    const { container, unmount } = await mountColorPicker();

    expect(shown(container)).toEqual({
      preview: "rgb(10, 132, 255)",
      caption: "#0A84FF",
      rows: ["#0A84FF", "10, 132, 255"],
      error: null,
      toast: null,
    });
    // StrictMode subscribes twice; the first one must already be gone.
    expect(host.listenerCount("color-picked")).toBe(1);

    unmount();
    await settle();
    expect(host.listenerCount("color-picked")).toBe(0);
  });

  it("ends a subscription that only arrives after the view is gone", async () => {
    const { unmount } = render(<ColorPickerView />);
    unmount();
    await settle();
    expect(host.listenerCount("color-picked")).toBe(0);
  });

  it.each([
    { why: "a full colour", payload: RED, preview: "rgb(255, 0, 0)", rows: ["#FF0000", "255, 0, 0"] },
    {
      why: "lower-case hex text, kept as it is",
      payload: { hex: "#ff8800", red: 255, green: 136, blue: 0 },
      preview: "rgb(255, 136, 0)",
      rows: ["#ff8800", "255, 136, 0"],
    },
    {
      why: "fields beyond the four colour fields, which are not shown",
      payload: { ...RED, alpha: 0.5 },
      preview: "rgb(255, 0, 0)",
      rows: ["#FF0000", "255, 0, 0"],
    },
  ])("shows each event as received: $why", async ({ payload, preview, rows }) => {
    const { container } = await mountColorPicker();
    emit(payload);

    expect(shown(container)).toMatchObject({ preview, rows, caption: rows[0] });
    expect(consoleLog.mock.calls).toEqual([["COLOR RECEIVED", payload]]);
  });

  it.each([
    { why: "null", payload: null },
    { why: "a number", payload: 7 },
    { why: "a text", payload: "#FF0000" },
    { why: "an array", payload: ["#FF0000", 255, 0, 0] },
    { why: "an empty object", payload: {} },
    { why: "no hex text", payload: { red: 255, green: 0, blue: 0 } },
    { why: "a hex text that is a colour name", payload: { ...RED, hex: "red" } },
    { why: "a short hex text", payload: { ...RED, hex: "#F00" } },
    { why: "a hex text with a bad digit", payload: { ...RED, hex: "#FF00G0" } },
    { why: "a hex text without its sign", payload: { ...RED, hex: "FF0000" } },
    { why: "a missing channel", payload: { hex: "#FF0000", red: 255, blue: 0 } },
    { why: "a channel above 255", payload: { ...RED, red: 256 } },
    { why: "a negative channel", payload: { ...RED, green: -1 } },
    { why: "a fractional channel", payload: { ...RED, blue: 0.5 } },
    { why: "a channel as text", payload: { ...RED, red: "255" } },
  ])("keeps its colour and error through a payload that is $why", async ({ payload }) => {
    const { container } = await mountColorPicker();
    // An error on show, which only a colour clears.
    writeText.mockRejectedValueOnce(new Error("denied"));
    await copy(container);
    const before = shown(container);
    expect(before.error).toBe("Could not copy the color.");
    emit(payload);

    expect(shown(container)).toEqual(before);
    expect(consoleLog.mock.calls).toEqual([["COLOR RECEIVED", payload]]);
  });

  it("goes on working after a payload it cannot show", async () => {
    const { container } = await mountColorPicker();
    emit(null);
    emit(RED);
    expect(shown(container).rows).toEqual(["#FF0000", "255, 0, 0"]);
    await copy(container);
    expect(writeText).toHaveBeenCalledWith("#FF0000");
  });

  it("shows a refused subscription and still copies", async () => {
    host.answer("plugin:event|listen", () => Promise.reject("event.listen not allowed"));
    const { container } = await mountColorPicker();

    expect(shown(container).error).toBe("event.listen not allowed");
    expect(consoleError.mock.calls).toEqual([["COLOR PICKER LISTENER ERROR:", "event.listen not allowed"]]);
    await copy(container);
    expect(writeText).toHaveBeenCalledWith("#0A84FF");
    expect(shown(container).toast).toBe("✓ Color copied");
  });
});

describe("ColorPickerView copy", () => {
  it("copies the hex text on show and shows the toast for 2000 ms", async () => {
    const { container } = await mountColorPicker();
    emit({ ...RED, hex: "#ff0000" });
    await copy(container);

    expect(writeText.mock.calls).toEqual([["#ff0000"]]);
    expect(shown(container).toast).toBe("✓ Color copied");
    act(() => vi.advanceTimersByTime(1999));
    expect(shown(container).toast).toBe("✓ Color copied");
    act(() => vi.advanceTimersByTime(1));
    expect(shown(container).toast).toBeNull();
  });

  it("hides the toast 2000 ms after the first of two copies", async () => {
    const { container } = await mountColorPicker();
    await copy(container);
    act(() => vi.advanceTimersByTime(1000));
    await copy(container);

    act(() => vi.advanceTimersByTime(1000));
    expect(shown(container).toast).toBeNull();
    expect(writeText).toHaveBeenCalledTimes(2);
  });

  it.each([
    { why: "the clipboard refuses", clipboard: () => ({ writeText: () => Promise.reject(new Error("denied")) }) },
    { why: "there is no clipboard", clipboard: () => undefined },
  ])("shows that the colour was not copied when $why", async ({ clipboard }) => {
    const { container } = await mountColorPicker();
    setClipboard(clipboard());
    await copy(container);

    expect(shown(container)).toMatchObject({ error: "Could not copy the color.", toast: null });
    expect(consoleError).toHaveBeenCalledTimes(1);
    expect(consoleError.mock.calls[0]![0]).toBe("COPY COLOR ERROR:");
    expect(consoleError.mock.calls[0]![1]).toBeInstanceOf(Error);
  });

  it("keeps a copy error through later copies until the next colour arrives", async () => {
    const { container } = await mountColorPicker();
    await copy(container);
    act(() => vi.advanceTimersByTime(2000));

    writeText.mockRejectedValueOnce(new Error("denied"));
    await copy(container);
    expect(shown(container)).toMatchObject({ error: "Could not copy the color.", toast: null });

    await copy(container);
    expect(shown(container)).toMatchObject({ error: "Could not copy the color.", toast: "✓ Color copied" });

    emit(RED);
    expect(shown(container).error).toBeNull();
  });
});
