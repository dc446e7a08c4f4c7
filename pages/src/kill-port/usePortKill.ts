import { useState } from "react";
import { call_native_command } from "../bridge.ts";
import type { PortEntry } from "./ports.ts";

interface PortKillDeps {
  loadPorts(): Promise<void>;
  setErrorText(text: string): void;
  /** Called once the process is gone and the list reloaded, before the cards unlock. */
  onKilled?(entry: PortEntry): void;
}

/**
 * Terminating the process behind an entry: ask, then confirm or cancel in a
 * dialog, then kill and reload the list on success.
 */
export function usePortKill({ loadPorts, setErrorText, onKilled }: PortKillDeps) {
  const [pendingKill, setPendingKill] = useState<PortEntry | null>(null);
  const [killingPid, setKillingPid] = useState<number | null>(null);

  function askToKill(entry: PortEntry): void {
    setPendingKill(entry);
    setErrorText("");
  }

  function cancelKill(): void {
    setPendingKill(null);
  }

  async function confirmKill(): Promise<void> {
    const entry = pendingKill;
    if (!entry) return;
    setPendingKill(null);
    setKillingPid(entry.pid);
    setErrorText("");
    let killed = false;
    try {
      await call_native_command("kill_port", { pid: entry.pid });
      killed = true;
    } catch (error) {
      console.error("KILL PORT ERROR:", error);
      setErrorText(String(error));
    }
    // Held through the reload, so the cards stay locked until the list is
    // fresh (a Refresh that finishes first shows them still "Killing...").
    if (killed) {
      await loadPorts();
      onKilled?.(entry);
    }
    setKillingPid(null);
  }

  return { pendingKill, killingPid, askToKill, cancelKill, confirmKill };
}
