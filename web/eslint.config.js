import js from '@eslint/js';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

import { readdirSync } from 'node:fs';
import boundaries from 'eslint-plugin-boundaries';

// The client's layers, lowest first. A folder imports only from its own layer and those below it, so shared
// code never reaches up into a feature and no feature reaches into the frame. Any folder not named here is a
// feature (one layer with `boot`); `boot/main.tsx` assembles the page and may import everything. The rule
// resolves every import, relative ones too, so `../frame/x` is held like `@/frame/x`.
const layers = [
  ['api', 'ui', 'i18n'],
  ['realtime', 'telemetry'],
];
const TOP = 'frame';
const SKIP = new Set(['node_modules', 'dist', 'coverage', 'public', 'scripts']);
const areas = readdirSync(new URL('.', import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory() && !entry.name.startsWith('.') && !SKIP.has(entry.name))
  .map((entry) => entry.name);
const shared = layers.flat();
const features = areas.filter((area) => !shared.includes(area) && area !== TOP);

function allowedFor(area) {
  const index = layers.findIndex((layer) => layer.includes(area));
  if (index >= 0) return layers.slice(0, index + 1).flat();
  if (area === TOP) return areas;
  return [...shared, ...features];
}

function why(area) {
  if (area === TOP) return '';
  if (shared.includes(area)) return `this layer may import only from ${allowedFor(area).join(', ')}`;
  return 'the frame sits on top: move what a feature needs from it into a shared folder';
}

const area = (name) => ({ element: { type: 'area', captured: { area: name } } });
const PART = { element: { type: 'part' } };

function layerPolicy(from) {
  const allowed = allowedFor(from);
  const sources = from === 'conversations' ? [area(from), PART] : [area(from)];
  return {
    from: sources,
    disallow: [
      ...areas.filter((other) => !allowed.includes(other)).map((other) => ({ to: area(other) })),
      ...(allowed.includes('conversations') ? [] : [{ to: PART }]),
    ],
    message: why(from),
  };
}

// Each part of the conversations feature is reached through its index, from outside and from its siblings,
// so a part can reorganise its files without breaking the others.
const boundariesConfig = {
  files: ['**/*.{ts,tsx}'],
  plugins: { boundaries },
  settings: {
    'import/resolver': { typescript: { project: new URL('./tsconfig.json', import.meta.url).pathname } },
    'boundaries/elements': [
      { type: 'part', pattern: 'conversations/*', capture: ['part'], partialMatch: false },
      { type: 'area', pattern: '*', capture: ['area'], partialMatch: false },
    ],
  },
  rules: {
    'boundaries/dependencies': [
      'error',
      {
        default: 'allow',
        policies: [
          ...areas.filter((name) => name !== TOP).map(layerPolicy),
          {
            disallow: { to: { element: { type: 'part', fileInternalPath: '!index.{ts,tsx}' } } },
            message: 'reach a conversations part through its index',
          },
          { from: { file: { path: 'boot/main.tsx' } }, allow: { to: { element: { type: '*' } } } },
        ],
      },
    ],
  },
};

export default tseslint.config(
  { ignores: ['dist', 'node_modules', 'coverage', 'api/schema.gen.ts'] },
  {
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    files: ['**/*.{ts,tsx}'],
    languageOptions: { ecmaVersion: 2022, globals: globals.browser },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': ['warn', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  boundariesConfig,
  {
    files: ['**/*.{js,mjs}'],
    extends: [js.configs.recommended],
    languageOptions: { ecmaVersion: 2022, globals: { ...globals.node, ...globals.browser } },
  },
);
