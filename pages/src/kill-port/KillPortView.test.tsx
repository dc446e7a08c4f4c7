import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, installFakeHost, removeFakeHost, type FakeHost } from "../test/fake-host.ts";
import { cleanup, click, getButton, getBySelector, pressKey, render, settle, textsOf, typeInto } from "../test/render.tsx";
import { focusedName, pressTab } from "../test/keyboard.ts";
import { KillPortView } from "./KillPortView.tsx";
import type { PortEntry } from "./ports.ts";

// Deliberately not sorted by port: the view shows the order it receives.
// Each row matches "80" in a different field, or not at all.
const PORTS: PortEntry[] = [
  { port: 8080, pid: 7781, process: "Java", address: "192.168.1.80" },
  { port: 80, pid: 501, process: "nginx", address: "*" },
  { port: 3000, pid: 4242, process: "node", address: "127.0.0.1" },
  { port: 3001, pid: 4242, process: "node", address: "[::1]" },
  { port: 9000, pid: 1803, process: "php-fpm", address: "*" },
  { port: 6379, pid: 900, process: "redis", address: "10.0.0.80" },
  { port: 5432, pid: 612, process: "postgres", address: "LocalHost" },
];

let host: FakeHost;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = installFakeHost("kill-port");
  // The window is created hidden, and its page loads then.
  Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
  host.answer("list_ports", () => PORTS);
  host.answer("kill_port", () => null);
  consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  removeFakeHost();
  vi.restoreAllMocks();
  delete (document as { visibilityState?: unknown }).visibilityState;
});

// The page's visibility as the web view reports it when the window is shown or hidden.
function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, "visibilityState", { value: state, configurable: true });
  act(() => {
    document.dispatchEvent(new Event("visibilitychange"));
  });
}
const showWindow = () => setVisibility("visible");
const hideWindow = () => setVisibility("hidden");

async function mountKillPort() {
  const { container } = render(<KillPortView />);
  await settle();
  return container;
}

const shownPorts = (root: ParentNode) => textsOf(root, ".port-list .port-number").map(Number);
const countText = (root: ParentNode) => root.querySelector(".kill-port-search span")?.textContent ?? null;
const emptyText = (root: ParentNode) => root.querySelector(".port-list .port-empty")?.textContent ?? null;
const errorText = (root: ParentNode) => root.querySelector("p.error")?.textContent ?? null;
const searchField = (root: ParentNode) => getBySelector<HTMLInputElement>(root, ".kill-port-search input");
const killButtons = (root: ParentNode) => [...root.querySelectorAll<HTMLButtonElement>(".port-item .kill-button")];

function cardFor(root: ParentNode, port: number): HTMLElement {
  const card = [...root.querySelectorAll<HTMLElement>(".port-item")].find(
    (c) => c.querySelector(".port-number")?.textContent === String(port),
  );
  if (!card) throw new Error(`no card for port ${port}`);
  return card;
}

function pressKill(root: ParentNode, port: number) {
  click(getBySelector(cardFor(root, port), ".kill-button"));
}

describe("KillPortView list", () => {
  it("loads once at mount and shows each entry as received", async () => {
    const answer = deferred<PortEntry[]>();
    host.answer("list_ports", () => answer.promise);
    const { container: root } = render(<KillPortView />);
    await settle();

    expect(emptyText(root)).toBe("Loading ports...");
    expect(getButton(root, "Refresh").disabled).toBe(true);

    answer.resolve(PORTS);
    await settle();
    expect(host.calls).toEqual([["list_ports", {}]]);
    expect(shownPorts(root)).toEqual(PORTS.map((p) => p.port));
    expect(getButton(root, "Refresh").disabled).toBe(false);
    expect(textsOf(cardFor(root, 3001), ".port-details > *")).toEqual(["node", "PID 4242", "[::1]"]);
    expect(killButtons(root).every((b) => b.textContent === "Kill" && !b.disabled)).toBe(true);
  });

  it("reloads on Refresh", async () => {
    const root = await mountKillPort();
    host.answer("list_ports", () => PORTS.slice(0, 1));
    click(getButton(root, "Refresh"));
    await settle();
    expect(host.callsOf("list_ports")).toHaveLength(2);
    expect(shownPorts(root)).toEqual([8080]);
  });

  it.each([
    { why: "shown", events: [showWindow], loads: 2 },
    { why: "shown twice", events: [showWindow, hideWindow, showWindow], loads: 3 },
    { why: "hidden", events: [hideWindow], loads: 1 },
    { why: "focused", events: [() => window.dispatchEvent(new Event("focus"))], loads: 1 },
  ])("loads again each time the window is $why: $loads loads", async ({ events, loads }) => {
    await mountKillPort();
    for (const event of events) {
      event();
      await settle();
    }
    expect(host.callsOf("list_ports")).toHaveLength(loads);
  });

  it("shows a window shown again with its loading state, then the fresh list", async () => {
    const root = await mountKillPort();
    const fresh = deferred<PortEntry[]>();
    host.answer("list_ports", () => fresh.promise);
    showWindow();
    await settle();
    expect(emptyText(root)).toBe("Loading ports...");
    expect(getButton(root, "Refresh").disabled).toBe(true);

    fresh.resolve([...PORTS, { port: 4000, pid: 77, process: "late", address: "*" }]);
    await settle();
    expect(shownPorts(root)).toContain(4000);
  });

  it("starts no second load when the window is shown while one runs", async () => {
    const first = deferred<PortEntry[]>();
    host.answer("list_ports", () => first.promise);
    const { container: root } = render(<KillPortView />);
    await settle();
    showWindow();
    await settle();
    expect(host.callsOf("list_ports")).toHaveLength(1);

    first.resolve(PORTS);
    await settle();
    showWindow();
    await settle();
    expect(host.callsOf("list_ports")).toHaveLength(2);
    expect(shownPorts(root)).toEqual(PORTS.map((p) => p.port));
  });

  it("starts no load when shown during the reload after a kill, and none once unmounted", async () => {
    const { container: root, unmount } = render(<KillPortView />);
    await settle();
    const reload = deferred<PortEntry[]>();
    host.answer("list_ports", () => reload.promise);
    pressKill(root, 80);
    click(getButton(root, "Kill Process"));
    await settle();
    expect(host.callsOf("list_ports")).toHaveLength(2);
    showWindow();
    await settle();
    expect(host.callsOf("list_ports")).toHaveLength(2);

    reload.resolve(PORTS);
    await settle();
    unmount();
    showWindow();
    await settle();
    expect(host.callsOf("list_ports")).toHaveLength(2);
  });

  it.each([
    { search: "", ports: PORTS.map((p) => p.port), count: null },
    { search: "   ", ports: PORTS.map((p) => p.port), count: null },
    { search: "  NODE  ", ports: [3000, 3001], count: "2 results" },
    // Port 80 and 8080, pid 1803, address 10.0.0.80 (and 192.168.1.80).
    { search: "80", ports: [8080, 80, 9000, 6379], count: "4 results" },
    { search: "java", ports: [8080], count: "1 result" },
    { search: "localhost", ports: [5432], count: "1 result" },
    { search: "4242", ports: [3000, 3001], count: "2 results" },
    { search: "::1", ports: [3001], count: "1 result" },
    // A plain substring test: no words, no wildcards.
    { search: "node 3000", ports: [], count: "0 results" },
    { search: "n*de", ports: [], count: "0 results" },
  ])("search $search lists $ports", async ({ search, ports, count }) => {
    const root = await mountKillPort();
    typeInto(searchField(root), search);

    expect(searchField(root).value).toBe(search);
    expect(shownPorts(root)).toEqual(ports);
    expect(countText(root)).toBe(count);
    expect(emptyText(root)).toBe(ports.length === 0 ? "No matching processes found." : null);
  });

  it.each([
    { search: "", message: "No listening ports found.", count: null },
    { search: " ", message: "No listening ports found.", count: null },
    { search: "node", message: "No matching processes found.", count: "0 results" },
  ])("with nothing listening, search $search shows $message", async ({ search, message, count }) => {
    host.answer("list_ports", () => []);
    const root = await mountKillPort();
    typeInto(searchField(root), search);

    expect(emptyText(root)).toBe(message);
    expect(countText(root)).toBe(count);
  });

  it("keeps counting the held entries while a load runs", async () => {
    const root = await mountKillPort();
    typeInto(searchField(root), "node");
    host.answer("list_ports", () => deferred().promise);

    click(getButton(root, "Refresh"));
    await settle();
    expect(emptyText(root)).toBe("Loading ports...");
    expect(countText(root)).toBe("2 results");
  });

  it("shows a failed load, keeps the old list and clears the error when the next load starts", async () => {
    const root = await mountKillPort();
    host.answer("list_ports", () => Promise.reject("lsof: command not found"));
    click(getButton(root, "Refresh"));
    await settle();

    expect(errorText(root)).toBe("lsof: command not found");
    expect(shownPorts(root)).toEqual(PORTS.map((p) => p.port));
    expect(consoleError.mock.calls).toEqual([["LIST PORTS ERROR:", "lsof: command not found"]]);

    // Typing does not clear it; the next load does, as soon as it starts.
    typeInto(searchField(root), "redis");
    expect(errorText(root)).toBe("lsof: command not found");
    const reload = deferred<PortEntry[]>();
    host.answer("list_ports", () => reload.promise);
    click(getButton(root, "Refresh"));
    await settle();
    expect(errorText(root)).toBeNull();
  });

  it("shows a first load that fails over the empty-list message", async () => {
    host.answer("list_ports", () => Promise.reject({ code: 2 }));
    const root = await mountKillPort();

    expect(errorText(root)).toBe("[object Object]");
    expect(emptyText(root)).toBe("No listening ports found.");
    expect(getButton(root, "Refresh").disabled).toBe(false);
  });
});

describe("KillPortView kill", () => {
  it("asks first, and closes the dialog only through its buttons", async () => {
    const root = await mountKillPort();
    pressKill(root, 5432);

    const dialog = getBySelector(root, ".kill-confirm-overlay .kill-confirm");
    expect(dialog.querySelector("h2")?.textContent).toBe("Kill process?");
    expect(textsOf(dialog, ".kill-confirm-details > *")).toEqual(["postgres", "PID 612", "Port 5432"]);
    expect(textsOf(dialog, ".kill-confirm-actions button")).toEqual(["Cancel", "Kill Process"]);

    click(getBySelector(root, ".kill-confirm-overlay"));
    pressKey(dialog, "Escape");
    pressKey(document.body, "Escape");
    expect(root.querySelector(".kill-confirm")).not.toBeNull();

    click(getButton(dialog, "Cancel"));
    await settle();
    expect(root.querySelector(".kill-confirm-overlay")).toBeNull();
    expect(host.callsOf("kill_port")).toEqual([]);
  });

  it("moves the focus to Cancel, keeps Tab on its two buttons and gives the focus back", async () => {
    const root = await mountKillPort();
    const kill = getBySelector<HTMLButtonElement>(cardFor(root, 5432), ".kill-button");
    kill.focus();
    click(kill);
    await settle();

    expect(focusedName()).toBe("Cancel");
    // Everything but the dialog is inert while it is open.
    const inert = [...root.querySelectorAll(".kill-port > *")].map((e) => [e.className, e.hasAttribute("inert")]);
    expect(inert).toEqual([
      ["kill-port-header", true],
      ["kill-port-search", true],
      ["port-list", true],
      ["kill-confirm-overlay", false],
    ]);
    const presses = [
      { shift: false, to: "Kill Process" },
      { shift: false, to: "Cancel" },
      { shift: true, to: "Kill Process" },
      { shift: true, to: "Cancel" },
      { shift: false, to: "Kill Process" },
    ];
    for (const { shift, to } of presses) {
      pressTab(shift);
      expect(focusedName()).toBe(to);
    }

    // No key closes it, Escape included.
    pressKey(document.activeElement!, "Escape");
    expect(root.querySelector(".kill-confirm")).not.toBeNull();

    click(getButton(root, "Cancel"));
    await settle();
    expect(root.querySelector(".kill-confirm")).toBeNull();
    expect(document.activeElement).toBe(getBySelector(cardFor(root, 5432), ".kill-button"));
    expect(root.querySelectorAll("[inert]")).toHaveLength(0);
  });

  it("kills after confirming, marks every card of the pid and reloads before enabling Kill again", async () => {
    const root = await mountKillPort();
    const kill = deferred();
    host.answer("kill_port", () => kill.promise);

    pressKill(root, 3000);
    click(getButton(root, "Kill Process"));
    await settle();
    expect(root.querySelector(".kill-confirm-overlay")).toBeNull();
    expect(host.callsOf("kill_port")).toEqual([{ pid: 4242 }]);
    expect(textsOf(root, ".port-item .kill-button")).toEqual(
      PORTS.map((p) => (p.pid === 4242 ? "Killing..." : "Kill")),
    );
    expect(killButtons(root).every((b) => b.disabled)).toBe(true);
    // Only a running load disables Refresh.
    expect(getButton(root, "Refresh").disabled).toBe(false);

    const reload = deferred<PortEntry[]>();
    host.answer("list_ports", () => reload.promise);
    kill.resolve(null);
    await settle();
    expect(host.callsOf("list_ports")).toHaveLength(2);
    expect(emptyText(root)).toBe("Loading ports...");

    const remaining = PORTS.filter((p) => p.pid !== 4242);
    reload.resolve(remaining);
    await settle();
    expect(shownPorts(root)).toEqual(remaining.map((p) => p.port));
    expect(killButtons(root).every((b) => b.textContent === "Kill" && !b.disabled)).toBe(true);
  });

  it("lets a Refresh run beside the reload of a kill, with the cards locked until that reload ends", async () => {
    const root = await mountKillPort();
    const kill = deferred();
    host.answer("kill_port", () => kill.promise);
    pressKill(root, 80);
    click(getButton(root, "Kill Process"));
    await settle();

    const loads = [deferred<PortEntry[]>(), deferred<PortEntry[]>()];
    host.answer("list_ports", () => loads[host.callsOf("list_ports").length - 2]!.promise);
    click(getButton(root, "Refresh"));
    kill.resolve(null);
    await settle();
    expect(host.callsOf("list_ports")).toHaveLength(3);

    // The first load to finish ends the loading state; the later one wins the list.
    loads[0]!.resolve(PORTS);
    await settle();
    expect(shownPorts(root)).toEqual(PORTS.map((p) => p.port));
    expect(getBySelector(cardFor(root, 80), ".kill-button").textContent).toBe("Killing...");
    expect(killButtons(root).every((b) => b.disabled)).toBe(true);

    loads[1]!.resolve(PORTS.slice(0, 2));
    await settle();
    expect(shownPorts(root)).toEqual([8080, 80]);
    expect(killButtons(root).every((b) => b.textContent === "Kill" && !b.disabled)).toBe(true);
  });

  it("shows a refused kill and leaves the list as it was", async () => {
    const refusal = "Could not terminate process 612: Operation not permitted";
    host.answer("kill_port", () => Promise.reject(refusal));
    const root = await mountKillPort();

    pressKill(root, 5432);
    click(getButton(root, "Kill Process"));
    await settle();

    expect(errorText(root)).toBe(refusal);
    expect(host.callsOf("list_ports")).toHaveLength(1);
    expect(shownPorts(root)).toContain(5432);
    expect(killButtons(root).every((b) => b.textContent === "Kill" && !b.disabled)).toBe(true);
    expect(consoleError.mock.calls).toEqual([["KILL PORT ERROR:", refusal]]);
  });

  it("keeps the killed entry and shows the load's error when the reload fails", async () => {
    const root = await mountKillPort();
    host.answer("list_ports", () => Promise.reject("lsof failed"));

    pressKill(root, 80);
    click(getButton(root, "Kill Process"));
    await settle();

    expect(errorText(root)).toBe("lsof failed");
    expect(shownPorts(root)).toContain(80);
    expect(killButtons(root).every((b) => !b.disabled)).toBe(true);
  });

  it("clears a shown error when Kill is pressed, before anything is called", async () => {
    host.answer("kill_port", () => Promise.reject("first refusal"));
    const root = await mountKillPort();
    pressKill(root, 80);
    click(getButton(root, "Kill Process"));
    await settle();
    expect(errorText(root)).toBe("first refusal");

    // Cancelling does not bring it back, and nothing has been called again.
    pressKill(root, 80);
    expect(errorText(root)).toBeNull();
    click(getButton(root, "Cancel"));
    expect(errorText(root)).toBeNull();
    expect(host.calls.map(([cmd]) => cmd)).toEqual(["list_ports", "kill_port"]);
  });
});

describe("KillPortView focus after a kill", () => {
  const without = (pid: number) => PORTS.filter((p) => p.pid !== pid);
  const newcomer: PortEntry = { port: 4000, pid: 77, process: "deno", address: "*" };

  it.each([
    { why: "the card that followed", kill: 80, after: without(501), search: "", focus: "Kill node on port 3000" },
    { why: "past every card of the pid", kill: 3001, after: without(4242), search: "", focus: "Kill php-fpm on port 9000" },
    { why: "the card before the last", kill: 5432, after: without(612), search: "", focus: "Kill redis on port 6379" },
    {
      why: "the follower, wherever a new entry comes in",
      kill: 80,
      after: [newcomer, ...without(501)],
      search: "",
      focus: "Kill node on port 3000",
    },
    {
      why: "the last card once the follower went too",
      kill: 9000,
      after: without(1803).filter((p) => p.pid !== 900 && p.pid !== 612),
      search: "",
      focus: "Kill node on port 3001",
    },
    { why: "the search field when no card is left", kill: 80, after: [], search: "", focus: "search" },
    { why: "the search field when no card matches", kill: 3000, after: without(4242), search: "node", focus: "search" },
  ])("puts the focus on $why", async ({ kill, after, search, focus }) => {
    const root = await mountKillPort();
    if (search) typeInto(searchField(root), search);
    host.answer("list_ports", () => after);

    pressKill(root, kill);
    click(getButton(root, "Kill Process"));
    await settle();

    expect(document.activeElement === searchField(root) ? "search" : focusedName()).toBe(focus);
  });

  it("leaves the focus alone until the reload after the kill has ended", async () => {
    const root = await mountKillPort();
    const reload = deferred<PortEntry[]>();
    host.answer("list_ports", () => reload.promise);
    pressKill(root, 80);
    click(getButton(root, "Kill Process"));
    await settle();
    searchField(root).focus();
    await settle();
    expect(document.activeElement).toBe(searchField(root));

    reload.resolve(without(501));
    await settle();
    expect(focusedName()).toBe("Kill node on port 3000");
    // A later load, with the focus elsewhere, does not move it again.
    searchField(root).focus();
    click(getButton(root, "Refresh"));
    await settle();
    expect(document.activeElement).toBe(searchField(root));
  });
});

describe("KillPortView for assistive technology", () => {
  it("names each Kill button by its process and port, with the visible text unchanged", async () => {
    const root = await mountKillPort();
    expect(killButtons(root).map((b) => [b.getAttribute("aria-label"), b.textContent])).toEqual(
      PORTS.map((p) => [`Kill ${p.process} on port ${p.port}`, "Kill"]),
    );
  });

  it("announces the result count politely", async () => {
    const root = await mountKillPort();
    typeInto(searchField(root), "node");
    const count = getBySelector(root, ".kill-port-search span");
    expect([count.getAttribute("role"), count.textContent]).toEqual(["status", "2 results"]);
  });
});
