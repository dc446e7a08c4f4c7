import type { ToolInfo } from "./tools.ts";

interface ToolCardProps {
  tool: ToolInfo;
  on: boolean;
  /** Why the native side last refused this tool's shortcut, while that stands. */
  refusal?: string;
  onToggle(): void;
}

export function ToolCard({ tool, on, refusal, onToggle }: ToolCardProps) {
  const switchClass = ["switch", on && "active", tool.disabled && "disabled"].filter(Boolean).join(" ");
  let status = on ? "Ready to use anywhere on your Mac." : "Shortcut disabled.";
  // A refused shortcut is never reported as ready.
  if (refusal !== undefined) status = refusal;
  if (tool.disabled) status = "Coming soon.";

  return (
    <section style={{ opacity: tool.disabled ? 0.5 : 1 }}>
      <div className="tool-header">
        <div className="tool-title">
          <h2>{tool.name}</h2>
        </div>
        <button
          type="button"
          className={switchClass}
          aria-label={`Toggle ${tool.name}`}
          aria-pressed={on}
          disabled={tool.disabled}
          onClick={onToggle}
        >
          <span />
        </button>
      </div>
      <p>{tool.description}</p>
      <div className="shortcut">
        <strong>{tool.shortcut}</strong>
      </div>
      <p>{status}</p>
    </section>
  );
}
