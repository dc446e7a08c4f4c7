import { keepTabInside } from "../focus.ts";
import { isOn } from "./enabledTools.ts";
import { ToolCard } from "./ToolCard.tsx";
import { TOOLS } from "./tools.ts";
import { useToolShortcuts } from "./useToolShortcuts.ts";

export function MainView() {
  const { enabledTools, refusals, toggleTool } = useToolShortcuts();

  return (
    <main className="container" data-view="MainView" onKeyDown={keepTabInside}>
      <h1>Plovet</h1>
      <p>Tiny utilities for your desktop.</p>
      <div className="tools">
        {TOOLS.map((tool) => (
          <ToolCard
            key={tool.id}
            tool={tool}
            on={isOn(enabledTools, tool.id)}
            refusal={refusals[tool.id]}
            onToggle={() => void toggleTool(tool)}
          />
        ))}
      </div>
    </main>
  );
}
