import type { PortEntry } from "./ports.ts";

interface PortCardProps {
  entry: PortEntry;
  killingPid: number | null;
  onKill(): void;
}

export function PortCard({ entry, killingPid, onKill }: PortCardProps) {
  const killing = entry.pid === killingPid;
  return (
    <article className="port-item">
      <div className="port-main">
        <div className="port-number">{entry.port}</div>
        <div className="port-details">
          <strong>{entry.process}</strong>
          <span>PID {entry.pid}</span>
          <span>{entry.address}</span>
        </div>
      </div>
      {/* One kill at a time: every card waits while any process is being killed. */}
      <button
        type="button"
        className="kill-button"
        // Every card's button reads "Kill"; the name says which one it is.
        aria-label={`${killing ? "Killing" : "Kill"} ${entry.process} on port ${entry.port}`}
        disabled={killingPid !== null}
        onClick={onKill}
      >
        {killing ? "Killing..." : "Kill"}
      </button>
    </article>
  );
}
