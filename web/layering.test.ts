// @vitest-environment node
import { ESLint } from 'eslint';
import { beforeAll, describe, expect, it } from 'vitest';

// The layering rule only holds if the linter classifies files and resolves imports as we think it does; a
// setting that stops matching fails silently, so each kind of crossing is linted here as a probe.
const eslint = new ESLint({ cwd: import.meta.dirname });

async function verdict(filePath: string, source: string): Promise<string[]> {
  const [result] = await eslint.lintText(source, { filePath });
  return result.messages.filter((m) => m.ruleId === 'boundaries/dependencies').map((m) => m.message);
}

describe('import boundaries', () => {
  // The first lint loads the parser, the resolver and the project's paths.
  beforeAll(() => eslint.lintText('', { filePath: 'api/warm.ts' }), 60_000);

  it.each([
    ['a shared layer reaching into the frame by a relative path', 'api/probe.ts', "import '../frame/Frame';"],
    ['a shared layer reaching into a feature by alias', 'ui/probe.ts', "import '@/conversations/list';"],
    ['a feature reaching into the frame', 'work/probe.ts', "import '@/frame/Frame';"],
    ['a feature past a conversations part index', 'work/probe.ts', "import '@/conversations/inbox/Bell';"],
    ['a sibling part past its index', 'conversations/files/probe.ts', "import '../render/sizes';"],
  ])('refuses %s', async (_name, file, source) => {
    expect(await verdict(file, source)).toHaveLength(1);
  });

  it.each([
    ['a feature through a part index', 'work/probe.ts', "import '@/conversations/inbox';"],
    ['a part inside itself', 'conversations/render/probe.ts', "import './sizes';"],
    ['the frame into a feature', 'frame/probe.ts', "import '@/work/board/BoardPage';"],
    ['the boot assembly into the frame', 'boot/main.tsx', "import '@/frame/routes';"],
  ])('allows %s', async (_name, file, source) => {
    expect(await verdict(file, source)).toEqual([]);
  });
});
