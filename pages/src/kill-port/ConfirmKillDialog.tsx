import { useId } from "react";
import type { PortEntry } from "./ports.ts";

interface ConfirmKillDialogProps {
  entry: PortEntry;
  onCancel(): void;
  onConfirm(): void;
}

// Closes only through its two buttons: no overlay click, no key binding,
// so a stray click or Escape never decides about killing a process.
export function ConfirmKillDialog({ entry, onCancel, onConfirm }: ConfirmKillDialogProps) {
  const titleId = useId();
  return (
    <div className="kill-confirm-overlay">
      <div className="kill-confirm" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <h2 id={titleId}>Kill process?</h2>
        <p>Are you sure you want to terminate this process?</p>
        <div className="kill-confirm-details">
          <strong>{entry.process}</strong>
          <span>PID {entry.pid}</span>
          <span>Port {entry.port}</span>
        </div>
        <div className="kill-confirm-actions">
          <button type="button" className="secondary-button" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="kill-button" onClick={onConfirm}>
            Kill Process
          </button>
        </div>
      </div>
    </div>
  );
}
