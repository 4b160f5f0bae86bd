import js from '@eslint/js';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// The client's layers, lowest first. A folder imports only from its own layer and those below it, so shared
// code never reaches up into a feature and no feature reaches into the frame. Any folder not named here is a
// feature (one layer with `boot`); `boot/main.tsx` assembles the page and may import everything.
const layers = [
  ['api', 'ui', 'i18n'],
  ['realtime', 'telemetry'],
];
const TOP = 'frame';

/** `@/x` imports that leave the given allowed folders: every `@/` path but theirs. */
function outside(allowed) {
  return ['@/*', ...allowed.flatMap((folder) => [`!@/${folder}`, `!@/${folder}/**`])];
}

function layerRule(allowed, why) {
  return {
    'no-restricted-imports': ['error', { patterns: [{ group: outside(allowed), message: why }] }],
  };
}

const layerConfigs = layers.map((layer, index) => {
  const allowed = layers.slice(0, index + 1).flat();
  return {
    files: layer.map((folder) => `${folder}/**/*.{ts,tsx}`),
    rules: layerRule(allowed, `this layer may import only from ${allowed.join(', ')}`),
  };
});

const featureConfig = {
  files: ['**/*.{ts,tsx}'],
  ignores: [...layers.flat(), TOP].map((folder) => `${folder}/**`).concat('boot/main.tsx'),
  rules: {
    'no-restricted-imports': [
      'error',
      {
        patterns: [
          {
            group: [`@/${TOP}`, `@/${TOP}/**`],
            message: 'the frame sits on top: move what a feature needs from it into a shared folder',
          },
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
  ...layerConfigs,
  featureConfig,
  {
    files: ['**/*.{js,mjs}'],
    extends: [js.configs.recommended],
    languageOptions: { ecmaVersion: 2022, globals: { ...globals.node, ...globals.browser } },
  },
);
