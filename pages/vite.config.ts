import { defineConfig } from "vitest/config";

export default defineConfig({
  base: "/",
  // JSX goes through Vite's own transformer with the automatic runtime, so
  // no React plugin is needed.
  esbuild: {
    jsx: "automatic",
    jsxImportSource: "react",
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
    // CI and the developer machines may give the tests two busy cores: a small
    // pool keeps workers from starving each other, and the deadlines sit far
    // above the slowest test seen on a loaded machine (about 10 s) so only a
    // real hang fails.
    maxWorkers: 2,
    minWorkers: 1,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    teardownTimeout: 60_000,
  },
});
