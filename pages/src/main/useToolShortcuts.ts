import { useEffect, useRef, useState } from "react";
import { call_native_command } from "../bridge.ts";
import { isOn, readEnabledTools, writeEnabledTools, type EnabledTools } from "./enabledTools.ts";
import { TOOLS, type ToolInfo } from "./tools.ts";

/**
 * Keeps the native global shortcuts in step with the enabled-tools setting:
 * applies the setting once at load and switches one tool at a time after.
 */
export function useToolShortcuts() {
  const [enabledTools, setEnabledTools] = useState(readEnabledTools);
  // The newest setting, for calls that finish after other switches have
  // already changed it; state seen by a callback can be stale by then.
  const latest = useRef(enabledTools);
  const appliedAtLoad = useRef(false);

  useEffect(() => {
    // A ref survives StrictMode's second effect run, so this runs once per
    // mounted view.
    if (appliedAtLoad.current) return;
    appliedAtLoad.current = true;
    void applyAtLoad(() => latest.current);
  }, []);

  async function toggleTool(tool: ToolInfo): Promise<void> {
    if (tool.disabled) return;
    // The entry as the card shows it at the time of the click.
    const wasOn = isOn(enabledTools, tool.id);
    try {
      await call_native_command(wasOn ? "unregister_shortcut" : "register_shortcut", {
        shortcut: tool.id,
      });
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

  return { enabledTools, toggleTool };
}

/**
 * Registers every available tool that is on and unregisters every one that
 * is off, in list order, one call at a time. The native setup step registers
 * some shortcuts at every start whatever the setting says, so a tool switched
 * off in an earlier run has to be released here.
 */
async function applyAtLoad(current: () => EnabledTools): Promise<void> {
  for (const tool of TOOLS) {
    if (tool.disabled) continue;
    // Read afresh for each tool: a switch used meanwhile has the last word.
    const on = isOn(current(), tool.id);
    try {
      await call_native_command(on ? "register_shortcut" : "unregister_shortcut", {
        shortcut: tool.id,
      });
    } catch (error) {
      console.error(`Could not ${on ? "register" : "unregister"} ${tool.id}:`, error);
    }
  }
}
