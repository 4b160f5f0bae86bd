/// <reference types="vitest/config" />
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

const root = fileURLToPath(new URL('.', import.meta.url));

// Library chunks: each group changes on its own schedule, so a release that only touches app code
// leaves the cached library chunks valid. The order matters: the first group that matches wins.
const libraryGroups: Array<{ name: string; test: RegExp }> = [
  { name: 'vendor-react', test: /[\\/]node_modules[\\/](react|react-dom|scheduler)[\\/]/ },
  {
    name: 'vendor-router',
    test: /[\\/]node_modules[\\/](react-router|react-router-dom|cookie|set-cookie-parser)[\\/]/,
  },
  { name: 'vendor-query', test: /[\\/]node_modules[\\/]@tanstack[\\/]/ },
  { name: 'vendor-ui', test: /[\\/]node_modules[\\/](lucide-react)[\\/]/ },
  {
    name: 'vendor-markdown',
    test: /[\\/]node_modules[\\/](markdown-it|linkify-it|mdurl|uc\.micro|entities|punycode\.js|dompurify)[\\/]/,
  },
  {
    name: 'vendor-bridge',
    test: /[\\/]node_modules[\\/](zustand|use-sync-external-store)[\\/]|[\\/]web[\\/]boot[\\/]bridge/,
  },
  // The self-hosted font faces: their own style sheet, cached apart from the application's styles.
  { name: 'vendor', test: /[\\/]boot[\\/]fonts\.css$/ },
];

export default defineConfig({
  root,
  plugins: [react()],
  resolve: { alias: { '@': root } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsDir: 'assets',
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
        codeSplitting: { groups: libraryGroups.map((g) => ({ ...g, priority: 0 })) },
      },
    },
  },
  test: {
    // Plain Node unless a file asks for a page (`// @vitest-environment jsdom` on its first line): a
    // page costs about a second per file to set up, and most files test rules without one.
    environment: 'node',
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules', 'dist'],
    setupFiles: ['./vitest.setup.ts'],
    restoreMocks: true,
  },
});
