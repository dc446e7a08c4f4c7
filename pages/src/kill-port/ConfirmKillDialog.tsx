import { useEffect, useId, useRef, useState } from "react";
import { keepTabInside } from "../focus.ts";
import type { PortEntry } from "./ports.ts";

interface ConfirmKillDialogProps {
  entry: PortEntry;
  onCancel(): void;
  onConfirm(): void;
}

// Closes only through its two buttons: no overlay click, no key binding,
// so a stray click or Escape never decides about killing a process.
// While it is open the rest of the view is inert (set by the view), so the
// focus starts on "Cancel", Tab stays on the two buttons, and closing gives
// the focus back to where it was.
export function ConfirmKillDialog({ entry, onCancel, onConfirm }: ConfirmKillDialogProps) {
  const titleId = useId();
  const cancelRef = useRef<HTMLButtonElement>(null);
  // Read while rendering, before the effect below moves the focus.
  const [returnFocusTo] = useState(() => document.activeElement);

  useEffect(() => {
    cancelRef.current?.focus();
    return () => {
      // Runs after the view has dropped `inert` from the rest of the page.
      if (returnFocusTo instanceof HTMLElement && returnFocusTo.isConnected) returnFocusTo.focus();
    };
  }, [returnFocusTo]);

  return (
    <div className="kill-confirm-overlay">
      <div
        className="kill-confirm"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onKeyDown={keepTabInside}
      >
        <h2 id={titleId}>Kill process?</h2>
        <p>Are you sure you want to terminate this process?</p>
        <div className="kill-confirm-details">
          <strong>{entry.process}</strong>
          <span>PID {entry.pid}</span>
          <span>Port {entry.port}</span>
        </div>
        <div className="kill-confirm-actions">
          <button ref={cancelRef} type="button" className="secondary-button" onClick={onCancel}>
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
