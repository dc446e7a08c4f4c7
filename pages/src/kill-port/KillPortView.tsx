import { useEffect, useRef, useState } from "react";
import { keepTabInside } from "../focus.ts";
import { ConfirmKillDialog } from "./ConfirmKillDialog.tsx";
import { PortCard } from "./PortCard.tsx";
import { filterPorts, portKey, resultCount, searchQuery, type PortEntry } from "./ports.ts";
import { usePortKill } from "./usePortKill.ts";
import { usePorts } from "./usePorts.ts";

/**
 * Where the focus goes once a process is gone: the card that followed the
 * killed one (or ones: a process may listen on several ports), else the
 * nearest before it, else the last card; -1 for none left.
 */
export function cardAfterKill(before: readonly string[], killedPid: number, now: readonly PortEntry[]): number {
  const nowKeys = now.map(portKey);
  const first = before.findIndex((key) => key.startsWith(`${killedPid}-`));
  const wanted = [...before.slice(first + 1), ...before.slice(0, Math.max(first, 0)).reverse()];
  for (const key of wanted) {
    if (key.startsWith(`${killedPid}-`)) continue;
    const at = nowKeys.indexOf(key);
    if (at >= 0) return at;
  }
  return now.length - 1;
}

export function KillPortView() {
  const [searchText, setSearchText] = useState("");
  const searchField = useRef<HTMLInputElement>(null);
  const portList = useRef<HTMLElement>(null);
  // The cards shown when a kill was confirmed, kept until the focus has
  // moved on after it: the killed card's button is gone, and the focus would
  // otherwise fall to the page.
  const shownAtConfirm = useRef<readonly string[]>([]);
  const focusAfterKill = useRef<number | null>(null);
  const { ports, loading, errorText, setErrorText, loadPorts } = usePorts();
  const { pendingKill, killingPid, askToKill, cancelKill, confirmKill } = usePortKill({
    loadPorts,
    setErrorText,
    onKilled: (entry) => {
      focusAfterKill.current = entry.pid;
    },
  });

  const query = searchQuery(searchText);
  // Behind the open dialog nothing takes the focus or a click.
  const behindDialog = pendingKill !== null;
  const visiblePorts = filterPorts(ports, query);

  useEffect(() => {
    const killedPid = focusAfterKill.current;
    // Wait for the unlocked cards of a finished load (a Refresh may still run).
    if (killedPid === null || killingPid !== null || loading) return;
    focusAfterKill.current = null;
    const at = cardAfterKill(shownAtConfirm.current, killedPid, visiblePorts);
    const target = at < 0 ? searchField.current : portList.current?.querySelectorAll("button")[at];
    target?.focus();
  });

  function confirm() {
    shownAtConfirm.current = visiblePorts.map(portKey);
    void confirmKill();
  }

  return (
    <main className="kill-port" data-view="KillPortView" onKeyDown={keepTabInside}>
      <header className="kill-port-header" inert={behindDialog}>
        <div>
          <h1>Kill Port</h1>
          <p>View listening ports and terminate the processes using them.</p>
        </div>
        <button type="button" className="secondary-button" disabled={loading} onClick={() => void loadPorts()}>
          Refresh
        </button>
      </header>

      <section className="kill-port-search" inert={behindDialog}>
        <input
          ref={searchField}
          type="text"
          placeholder="Search by process, PID, port, or address..."
          spellCheck={false}
          value={searchText}
          onChange={(event) => setSearchText(event.target.value)}
        />
        {query !== "" && <span role="status">{resultCount(visiblePorts.length)}</span>}
      </section>

      {errorText !== "" && (
        <p className="error" inert={behindDialog}>
          {errorText}
        </p>
      )}

      <section className="port-list" ref={portList} inert={behindDialog}>
        {loading ? (
          <div className="port-empty">Loading ports...</div>
        ) : visiblePorts.length === 0 ? (
          <div className="port-empty">
            {query !== "" ? "No matching processes found." : "No listening ports found."}
          </div>
        ) : (
          visiblePorts.map((entry) => (
            <PortCard
              key={`${entry.pid}-${entry.port}-${entry.address}`}
              entry={entry}
              killingPid={killingPid}
              onKill={() => askToKill(entry)}
            />
          ))
        )}
      </section>

      {pendingKill && (
        <ConfirmKillDialog entry={pendingKill} onCancel={cancelKill} onConfirm={confirm} />
      )}
    </main>
  );
}
