import { useEffect, useRef, useState } from "react";
import { call_native_command, listen_native_event } from "../bridge.ts";
import { isOn, readEnabledTools, writeEnabledTools, type EnabledTools } from "./enabledTools.ts";
import { TOOLS, type ToolInfo } from "./tools.ts";

// The native side's words for a session in which no program can grab keys.
const NO_GLOBAL_SHORTCUTS = "Global shortcuts are not available in this session";

// Sent when a shortcut the session could not give at first was bound later
// (the user assigned its keys in the desktop's settings).
const REGISTERED_EVENT = "shortcut-registered";

export const HELD_ELSEWHERE = "Shortcut in use by another program.";
export const UNAVAILABLE_HERE = "Shortcut not available in this session.";

/** What a tool's card says about a registration the native side refused. */
export function refusalText(error: unknown): string {
  return error === NO_GLOBAL_SHORTCUTS ? UNAVAILABLE_HERE : HELD_ELSEWHERE;
}

type Command = "register_shortcut" | "unregister_shortcut";

/**
 * Keeps the native global shortcuts in step with the enabled-tools setting:
 * applies the setting once at load and switches one tool at a time after.
 * Also keeps, per tool, why its last registration was refused, so that its
 * card does not claim a shortcut the program could not get.
 */
export function useToolShortcuts() {
  const [enabledTools, setEnabledTools] = useState(readEnabledTools);
  const [refusals, setRefusals] = useState<Readonly<Record<string, string>>>({});
  // The newest setting, for calls that finish after other switches have
  // already changed it; state seen by a callback can be stale by then.
  const latest = useRef(enabledTools);
  const appliedAtLoad = useRef(false);
  // Per tool, the number of the last shortcut call sent. Calls for one tool
  // may be open side by side; only the answer to the newest one may say
  // whether the tool holds its shortcut.
  const lastCall = useRef(new Map<string, number>());

  function setRefusal(id: string, text: string | undefined) {
    setRefusals((current) => {
      if (current[id] === text) return current;
      const next = { ...current };
      if (text === undefined) delete next[id];
      else next[id] = text;
      return next;
    });
  }

  /**
   * Sends one shortcut command for a tool and notes on its card what the
   * answer means, unless a newer call for the same tool was sent meanwhile.
   * Rejects as the command does.
   */
  async function shortcutCall(command: Command, id: string): Promise<void> {
    const number = (lastCall.current.get(id) ?? 0) + 1;
    lastCall.current.set(id, number);
    const newest = () => lastCall.current.get(id) === number;
    try {
      await call_native_command(command, { shortcut: id });
    } catch (error) {
      // A refused release leaves things as they were; only a refused grab is news.
      if (command === "register_shortcut" && newest()) setRefusal(id, refusalText(error));
      throw error;
    }
    // Held now, or switched off on purpose: either way nothing is refused.
    if (newest()) setRefusal(id, undefined);
  }

  useEffect(() => {
    // A ref survives StrictMode's second effect run, so this runs once per
    // mounted view.
    if (appliedAtLoad.current) return;
    appliedAtLoad.current = true;
    // shortcutCall only reaches refs and a state setter, so the first
    // render's copy serves for the whole load.
    void applyAtLoad(() => latest.current, shortcutCall);
  }, []);

  useEffect(() => {
    // As in the colour view: a subscription that resolves after the cleanup
    // is ended at once.
    let active = true;
    let stop: (() => void) | undefined;
    listen_native_event<unknown>(REGISTERED_EVENT, (event) => {
      const id = (event?.payload as { shortcut?: unknown } | null | undefined)?.shortcut;
      if (active && typeof id === "string") setRefusal(id, undefined);
    }).then(
      (unlisten) => {
        if (active) stop = unlisten;
        else unlisten();
      },
      (error: unknown) => console.error("Could not listen for registered shortcuts:", error),
    );
    return () => {
      active = false;
      stop?.();
    };
  }, []);

  async function toggleTool(tool: ToolInfo): Promise<void> {
    if (tool.disabled) return;
    // The entry as the card shows it at the time of the click.
    const wasOn = isOn(enabledTools, tool.id);
    try {
      await shortcutCall(wasOn ? "unregister_shortcut" : "register_shortcut", tool.id);
      const next = { ...latest.current, [tool.id]: !wasOn };
      latest.current = next;
      setEnabledTools(next);
      // Written after the state on purpose: a refused write leaves the card
      // switched, which matches the shortcut the native side now holds.
      writeEnabledTools(next);
    } catch (error) {
      console.error(`Could not toggle ${tool.id}:`, error);
    }
  }

  return { enabledTools, refusals, toggleTool };
}

/**
 * Registers every available tool that is on and unregisters every one that
 * is off, in list order, one call at a time. The native setup step registers
 * some shortcuts at every start whatever the setting says, so a tool switched
 * off in an earlier run has to be released here.
 */
async function applyAtLoad(
  current: () => EnabledTools,
  send: (command: Command, id: string) => Promise<void>,
): Promise<void> {
  for (const tool of TOOLS) {
    if (tool.disabled) continue;
    // Read afresh for each tool: a switch used meanwhile has the last word.
    const on = isOn(current(), tool.id);
    try {
      await send(on ? "register_shortcut" : "unregister_shortcut", tool.id);
    } catch (error) {
      console.error(`Could not ${on ? "register" : "unregister"} ${tool.id}:`, error);
    }
  }
}
