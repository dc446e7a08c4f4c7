import type { ToolInfo } from "./tools.ts";

interface ToolCardProps {
  tool: ToolInfo;
  on: boolean;
  onToggle(): void;
}

export function ToolCard({ tool, on, onToggle }: ToolCardProps) {
  const switchClass = ["switch", on && "active", tool.disabled && "disabled"].filter(Boolean).join(" ");
  const status = tool.disabled
    ? "Coming soon."
    : on
      ? "Ready to use anywhere on your Mac."
      : "Shortcut disabled.";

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
