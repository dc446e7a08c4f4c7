import { defineConfig } from "vitest/config";

export default defineConfig({
  base: "/",
  // JSX goes through Vite's own transformer with the automatic runtime, so
  // no React plugin is needed.
  oxc: {
    jsx: { runtime: "automatic", importSource: "react" },
  },
  build: {
    outDir: "dist",
    sourcemap: false,
    // The pages run only inside WebKitGTK, which supports module preload, so
    // the polyfill would be dead weight in the bundle.
    modulePreload: { polyfill: false },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
