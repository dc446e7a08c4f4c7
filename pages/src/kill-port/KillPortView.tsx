import { useState } from "react";
import { keepTabInside } from "../focus.ts";
import { ConfirmKillDialog } from "./ConfirmKillDialog.tsx";
import { PortCard } from "./PortCard.tsx";
import { filterPorts, resultCount, searchQuery } from "./ports.ts";
import { usePortKill } from "./usePortKill.ts";
import { usePorts } from "./usePorts.ts";

export function KillPortView() {
  const { ports, loading, errorText, setErrorText, loadPorts } = usePorts();
  const { pendingKill, killingPid, askToKill, cancelKill, confirmKill } = usePortKill({
    loadPorts,
    setErrorText,
  });
  const [searchText, setSearchText] = useState("");

  const query = searchQuery(searchText);
  // Behind the open dialog nothing takes the focus or a click.
  const behindDialog = pendingKill !== null;
  const visiblePorts = filterPorts(ports, query);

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
          type="text"
          placeholder="Search by process, PID, port, or address..."
          spellCheck={false}
          value={searchText}
          onChange={(event) => setSearchText(event.target.value)}
        />
        {query !== "" && <span>{resultCount(visiblePorts.length)}</span>}
      </section>

      {errorText !== "" && (
        <p className="error" inert={behindDialog}>
          {errorText}
        </p>
      )}

      <section className="port-list" inert={behindDialog}>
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
        <ConfirmKillDialog entry={pendingKill} onCancel={cancelKill} onConfirm={() => void confirmKill()} />
      )}
    </main>
  );
}
