import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, installFakeHost, removeFakeHost, type FakeHost } from "../test/fake-host.ts";
import { cleanup, click, getButton, render, settle, textsOf } from "../test/render.tsx";
import { STORAGE_KEY } from "./enabledTools.ts";
import { MainView } from "./MainView.tsx";

const READY = "Ready to use anywhere on your Mac.";
const OFF = "Shortcut disabled.";
const SOON = "Coming soon.";
const HELD = "Shortcut in use by another program.";
const NO_GRABS = "Shortcut not available in this session.";

let host: FakeHost;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  host = installFakeHost("main");
  host.answer("register_shortcut", () => null);
  host.answer("unregister_shortcut", () => null);
  consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  removeFakeHost();
  vi.restoreAllMocks();
});

function store(text: string | null) {
  if (text !== null) localStorage.setItem(STORAGE_KEY, text);
}

async function mountMain() {
  const view = render(<MainView />);
  await settle();
  return view.container;
}

const statuses = (root: ParentNode) => textsOf(root, ".tools > section > p:last-child");
const shortcutCalls = () => host.calls.map(([cmd, args]) => `${cmd} ${String(args.shortcut)}`);

describe("MainView at load", () => {
  it("shows the four tools in list order with their shortcut plates", async () => {
    const root = await mountMain();
    expect(textsOf(root, ".tools > section h2")).toEqual([
      "Find Cursor",
      "JSON Formatter",
      "Kill Port",
      "Color Picker",
    ]);
    expect(textsOf(root, ".tools > section .shortcut strong")).toEqual([
      "⌘ ⇧ Space",
      "⌘ ⇧ J",
      "⌘ ⇧ P",
      "⌘ ⇧ C",
    ]);
    const colorCard = root.querySelectorAll<HTMLElement>(".tools > section")[3]!;
    expect(colorCard.style.opacity).toBe("0.5");
    expect(getButton(root, "Toggle Color Picker").disabled).toBe(true);
  });

  it.each([
    {
      stored: null,
      shown: [READY, READY, READY, SOON],
      calls: ["register_shortcut find-cursor", "register_shortcut json-formatter", "register_shortcut kill-port"],
    },
    {
      stored: "",
      shown: [READY, READY, READY, SOON],
      calls: ["register_shortcut find-cursor", "register_shortcut json-formatter", "register_shortcut kill-port"],
    },
    {
      stored: `{"kill-port":false}`,
      shown: [READY, READY, OFF, SOON],
      calls: ["register_shortcut find-cursor", "register_shortcut json-formatter", "unregister_shortcut kill-port"],
    },
    {
      // Switched off in an earlier run: the native start registered it again,
      // so it has to be released.
      stored: `{"find-cursor":false,"json-formatter":false}`,
      shown: [OFF, OFF, READY, SOON],
      calls: ["unregister_shortcut find-cursor", "unregister_shortcut json-formatter", "register_shortcut kill-port"],
    },
    {
      // Never registered from here, whatever the setting says.
      stored: `{"color-picker":true}`,
      shown: [READY, READY, READY, SOON],
      calls: ["register_shortcut find-cursor", "register_shortcut json-formatter", "register_shortcut kill-port"],
    },
    {
      stored: `{"find-cursor":1,"json-formatter":"yes","kill-port":"x"}`,
      shown: [READY, READY, READY, SOON],
      calls: ["register_shortcut find-cursor", "register_shortcut json-formatter", "register_shortcut kill-port"],
    },
    {
      stored: `{"find-cursor":0,"json-formatter":"","kill-port":null}`,
      shown: [OFF, OFF, OFF, SOON],
      calls: ["unregister_shortcut find-cursor", "unregister_shortcut json-formatter", "unregister_shortcut kill-port"],
    },
    ...["{not json", "null", "[false,false]", "0", `"kill-port"`].map((stored) => ({
      stored,
      shown: [READY, READY, READY, SOON],
      calls: ["register_shortcut find-cursor", "register_shortcut json-formatter", "register_shortcut kill-port"],
    })),
  ])("stored $stored", async ({ stored, shown, calls }) => {
    store(stored);
    const root = await mountMain();

    expect(statuses(root)).toEqual(shown);
    expect(shortcutCalls()).toEqual(calls);
    // Loading never writes the setting, not even the defaults over bad text.
    expect(localStorage.getItem(STORAGE_KEY)).toBe(stored);
    expect(consoleError).not.toHaveBeenCalled();
  });

  it("marks the colour picker's switch active but keeps it inert when stored on", async () => {
    store(`{"color-picker":true}`);
    const root = await mountMain();
    const colorSwitch = getButton(root, "Toggle Color Picker");

    expect(colorSwitch.className).toBe("switch active disabled");
    expect(getButton(root, "Toggle Kill Port").className).toBe("switch active");
    click(colorSwitch);
    await settle();
    expect(host.callsOf("register_shortcut")).toHaveLength(3);
    expect(localStorage.getItem(STORAGE_KEY)).toBe(`{"color-picker":true}`);
  });

  it("waits for each answer before the next call", async () => {
    store(`{"json-formatter":false}`);
    const answers = [deferred(), deferred(), deferred()];
    let next = 0;
    host.answer("register_shortcut", () => answers[next++]!.promise);
    host.answer("unregister_shortcut", () => answers[next++]!.promise);
    render(<MainView />);

    for (const [i, expected] of [
      "register_shortcut find-cursor",
      "unregister_shortcut json-formatter",
      "register_shortcut kill-port",
    ].entries()) {
      await settle();
      expect(shortcutCalls()).toHaveLength(i + 1);
      expect(shortcutCalls()[i]).toBe(expected);
      answers[i]!.resolve(null);
    }
    await settle();
    expect(shortcutCalls()).toHaveLength(3);
  });

  it("logs a refused call and goes on, leaving the setting and switches as they were", async () => {
    store(`{"kill-port":false}`);
    host.answer("register_shortcut", ({ shortcut }) => {
      if (shortcut === "find-cursor") throw "RegisterEventHotKey failed for find-cursor";
      return null;
    });
    host.answer("unregister_shortcut", () => Promise.reject("not registered"));
    const root = await mountMain();

    expect(shortcutCalls()).toHaveLength(3);
    // Only the refused grab shows; a refused release says nothing about the card.
    expect(statuses(root)).toEqual([HELD, READY, OFF, SOON]);
    expect(getButton(root, "Toggle Find Cursor").className).toBe("switch active");
    expect(localStorage.getItem(STORAGE_KEY)).toBe(`{"kill-port":false}`);
    expect(consoleError.mock.calls).toEqual([
      ["Could not register find-cursor:", "RegisterEventHotKey failed for find-cursor"],
      ["Could not unregister kill-port:", "not registered"],
    ]);
  });
});

describe("MainView switches", () => {
  it("switches a tool off only after the command succeeds, then stores the whole setting", async () => {
    const root = await mountMain();
    const answer = deferred();
    host.answer("unregister_shortcut", () => answer.promise);

    click(getButton(root, "Toggle Kill Port"));
    await settle();
    expect(host.callsOf("unregister_shortcut")).toEqual([{ shortcut: "kill-port" }]);
    expect(statuses(root)[2]).toBe(READY);
    expect(localStorage.getItem(STORAGE_KEY)).toBeNull();

    answer.resolve(null);
    await settle();
    expect(statuses(root)[2]).toBe(OFF);
    expect(getButton(root, "Toggle Kill Port").className).toBe("switch");
    expect(localStorage.getItem(STORAGE_KEY)).toBe(
      `{"find-cursor":true,"json-formatter":true,"color-picker":false,"kill-port":false}`,
    );
  });

  it.each([
    {
      why: "keeps a key that names no tool, after the defaults",
      stored: `{"find-cursor":false,"theme":"dark"}`,
      tool: "Find Cursor",
      command: "register_shortcut",
      after: `{"find-cursor":true,"json-formatter":true,"color-picker":false,"kill-port":true,"theme":"dark"}`,
    },
    {
      why: "stores false for a tool that a number 1 had switched on",
      stored: `{"json-formatter":1}`,
      tool: "JSON Formatter",
      command: "unregister_shortcut",
      after: `{"find-cursor":true,"json-formatter":false,"color-picker":false,"kill-port":true}`,
    },
    {
      why: "stores false for a tool that a non-empty text had switched on",
      stored: `{"kill-port":"on"}`,
      tool: "Kill Port",
      command: "unregister_shortcut",
      after: `{"find-cursor":true,"json-formatter":true,"color-picker":false,"kill-port":false}`,
    },
    {
      why: "replaces text that is not JSON",
      stored: "{oops",
      tool: "Find Cursor",
      command: "unregister_shortcut",
      after: `{"find-cursor":false,"json-formatter":true,"color-picker":false,"kill-port":true}`,
    },
  ])("$why", async ({ stored, tool, command, after }) => {
    store(stored);
    const root = await mountMain();
    const before = host.calls.length;

    click(getButton(root, `Toggle ${tool}`));
    await settle();

    expect(host.calls.slice(before).map(([cmd]) => cmd)).toEqual([command]);
    expect(localStorage.getItem(STORAGE_KEY)).toBe(after);
  });

  it("leaves the switch and the storage as they were when the command is refused", async () => {
    store(`{"json-formatter":false}`);
    const root = await mountMain();
    host.answer("register_shortcut", () => Promise.reject("RegisterEventHotKey failed for json-formatter"));

    click(getButton(root, "Toggle JSON Formatter"));
    await settle();

    expect(getButton(root, "Toggle JSON Formatter").className).toBe("switch");
    expect(statuses(root)[1]).toBe(HELD);
    expect(localStorage.getItem(STORAGE_KEY)).toBe(`{"json-formatter":false}`);
    expect(consoleError.mock.calls).toEqual([
      ["Could not toggle json-formatter:", "RegisterEventHotKey failed for json-formatter"],
    ]);
  });

  it("keeps the card switched but the old setting stored when storage refuses the write", async () => {
    const root = await mountMain();
    const full = new DOMException("quota exceeded", "QuotaExceededError");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw full;
    });

    click(getButton(root, "Toggle Find Cursor"));
    await settle();

    expect(statuses(root)[0]).toBe(OFF);
    expect(localStorage.getItem(STORAGE_KEY)).toBeNull();
    expect(consoleError.mock.calls).toEqual([["Could not toggle find-cursor:", full]]);
  });

  it("sends two identical commands for two quick clicks and ends switched once", async () => {
    const root = await mountMain();
    const answers = [deferred(), deferred()];
    host.answer("unregister_shortcut", () => answers[host.callsOf("unregister_shortcut").length - 1]!.promise);

    click(getButton(root, "Toggle Kill Port"));
    click(getButton(root, "Toggle Kill Port"));
    await settle();
    expect(host.callsOf("unregister_shortcut")).toEqual([{ shortcut: "kill-port" }, { shortcut: "kill-port" }]);

    answers[0]!.resolve(null);
    answers[1]!.resolve(null);
    await settle();
    expect(statuses(root)[2]).toBe(OFF);
    expect(JSON.parse(localStorage.getItem(STORAGE_KEY)!)["kill-port"]).toBe(false);
  });

  it("keeps both of two switches whose answers cross", async () => {
    const root = await mountMain();
    const answers = new Map([
      ["find-cursor", deferred()],
      ["kill-port", deferred()],
    ]);
    host.answer("unregister_shortcut", ({ shortcut }) => answers.get(String(shortcut))!.promise);

    click(getButton(root, "Toggle Find Cursor"));
    click(getButton(root, "Toggle Kill Port"));
    await settle();
    answers.get("kill-port")!.resolve(null);
    await settle();
    answers.get("find-cursor")!.resolve(null);
    await settle();

    expect(statuses(root)).toEqual([OFF, READY, OFF, SOON]);
    expect(localStorage.getItem(STORAGE_KEY)).toBe(
      `{"find-cursor":false,"json-formatter":true,"color-picker":false,"kill-port":false}`,
    );
  });

  it("lets a switch used during the load decide what the load does for that tool", async () => {
    const first = deferred();
    host.answer("register_shortcut", ({ shortcut }) => (shortcut === "find-cursor" ? first.promise : null));
    const root = render(<MainView />).container;
    await settle();

    // Kill Port is switched off while the load still waits on Find Cursor.
    click(getButton(root, "Toggle Kill Port"));
    await settle();
    await act(async () => first.resolve(null));
    await settle();

    expect(shortcutCalls()).toEqual([
      "register_shortcut find-cursor",
      "unregister_shortcut kill-port",
      "register_shortcut json-formatter",
      "unregister_shortcut kill-port",
    ]);
    expect(statuses(root)[2]).toBe(OFF);
  });
});

describe("MainView refused shortcuts", () => {
  const refuseJson = (error: unknown) =>
    host.answer("register_shortcut", ({ shortcut }) => (shortcut === "json-formatter" ? Promise.reject(error) : null));

  it.each([
    // At load, with the tool on: the switch stays on, the status tells why.
    { stored: null, error: "RegisterEventHotKey failed for KeyJ", status: HELD, active: true },
    { stored: null, error: "Global shortcuts are not available in this session", status: NO_GRABS, active: true },
    // Only that exact text means the session; anything else is another program.
    { stored: null, error: "Global shortcuts are not available in this session.", status: HELD, active: true },
    { stored: null, error: new Error("grab failed"), status: HELD, active: true },
    { stored: null, error: null, status: HELD, active: true },
    // Switching on: the switch stays off, the status still tells why.
    { stored: `{"json-formatter":false}`, error: "RegisterEventHotKey failed for KeyJ", status: HELD, active: false },
    {
      stored: `{"json-formatter":false}`,
      error: "Global shortcuts are not available in this session",
      status: NO_GRABS,
      active: false,
    },
  ])("register refused with $error (stored $stored)", async ({ stored, error, status, active }) => {
    store(stored);
    refuseJson(error);
    const root = await mountMain();
    if (!active) {
      click(getButton(root, "Toggle JSON Formatter"));
      await settle();
    }
    expect(statuses(root)).toEqual([READY, status, READY, SOON]);
    expect(getButton(root, "Toggle JSON Formatter").className).toBe(active ? "switch active" : "switch");
    expect(localStorage.getItem(STORAGE_KEY)).toBe(stored);
  });

  it("reads ready again once a later registration of that tool succeeds", async () => {
    refuseJson("RegisterEventHotKey failed for KeyJ");
    const root = await mountMain();
    const toggle = async () => {
      click(getButton(root, "Toggle JSON Formatter"));
      await settle();
      return statuses(root)[1];
    };
    // Off and on while the other program still holds it, then after it let go.
    expect([await toggle(), await toggle()]).toEqual([OFF, HELD]);
    host.answer("register_shortcut", () => null);
    expect(await toggle()).toBe(READY);
    expect(JSON.parse(localStorage.getItem(STORAGE_KEY)!)["json-formatter"]).toBe(true);
  });

  it("reads ready once the native side says the desktop bound that tool's shortcut later", async () => {
    host.answer("register_shortcut", ({ shortcut }) =>
      shortcut === "kill-port" ? null : Promise.reject("Global shortcuts are not available in this session"),
    );
    const root = await mountMain();
    expect(statuses(root)).toEqual([NO_GRABS, NO_GRABS, READY, SOON]);
    expect(host.listenerCount("shortcut-registered")).toBe(1);
    // Payloads that name no tool change nothing.
    for (const payload of [null, {}, { shortcut: 7 }, "json-formatter"]) host.emit("shortcut-registered", payload);
    await settle();
    expect(statuses(root)).toEqual([NO_GRABS, NO_GRABS, READY, SOON]);
    host.emit("shortcut-registered", { shortcut: "json-formatter" });
    await settle();
    expect(statuses(root)).toEqual([NO_GRABS, READY, READY, SOON]);
    expect(getButton(root, "Toggle JSON Formatter").className).toBe("switch active");
  });

  it("lets a late refusal at load not overwrite a switch made meanwhile", async () => {
    const atLoad = deferred();
    host.answer("register_shortcut", ({ shortcut }) => (shortcut === "find-cursor" ? atLoad.promise : null));
    const root = render(<MainView />).container;
    await settle();
    click(getButton(root, "Toggle Find Cursor"));
    await settle();
    expect(statuses(root)[0]).toBe(OFF);
    await act(async () => atLoad.reject("RegisterEventHotKey failed for Space"));
    await settle();
    expect(statuses(root)[0]).toBe(OFF);
  });

  it.each([
    { why: "an older refusal answered last", first: "reject", order: [1, 0], status: READY },
    { why: "an older success answered last", first: "resolve", order: [1, 0], status: HELD },
    { why: "answers in order", first: "reject", order: [0, 1], status: READY },
  ] as const)("lets the newest of two registrations decide: $why", async ({ first, order, status }) => {
    store(`{"json-formatter":false}`);
    const root = await mountMain();
    const answers = [deferred(), deferred()];
    let sent = 0;
    host.answer("register_shortcut", () => answers[sent++]!.promise);
    click(getButton(root, "Toggle JSON Formatter"));
    click(getButton(root, "Toggle JSON Formatter"));
    await settle();
    const outcomes = [
      (d: (typeof answers)[number]) => (first === "reject" ? d.reject("RegisterEventHotKey failed for KeyJ") : d.resolve(null)),
      (d: (typeof answers)[number]) => (first === "reject" ? d.resolve(null) : d.reject("RegisterEventHotKey failed for KeyJ")),
    ];
    for (const i of order) {
      await act(async () => outcomes[i]!(answers[i]!));
      await settle();
    }
    expect(statuses(root)[1]).toBe(status);
  });
});
