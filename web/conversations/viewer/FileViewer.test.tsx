// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { uiStore } from '@/realtime';
import { FileViewer, fetchPreviewText } from './FileViewer';
import { fileKind } from '../render';

const file = (key: string, name: string, contentType: string, size = 2048) => ({
  key,
  name,
  contentType,
  size,
  url: `/api/files/${key}/${name}`,
});
const images = [
  file('k1', 'a.png', 'image/png'),
  file('k2', 'b.png', 'image/png'),
  file('k3', 'c.png', 'image/png'),
];

afterEach(() => {
  cleanup();
  act(() => uiStore.getState().openViewer(null, []));
  delete (window as { __KESTRUNE__?: unknown }).__KESTRUNE__;
});

describe('FileViewer', () => {
  it('pages siblings with the arrow keys, stops at the ends and closes on Escape', () => {
    act(() => uiStore.getState().openViewer(images[1], images));
    render(<FileViewer />);
    expect(screen.getByText('image/png · 2 KB · 2 of 3')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect(screen.getByText('image/png · 2 KB · 3 of 3')).toBeTruthy();
    expect(screen.queryByTitle('Next (→)')).toBeNull();
    fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect(screen.getByText('image/png · 2 KB · 3 of 3')).toBeTruthy();
    fireEvent.click(screen.getByTitle('Previous (←)'));
    expect(screen.getByText('image/png · 2 KB · 2 of 3')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('pages the other way round in a right-to-left page, as its buttons are mirrored', () => {
    document.documentElement.dir = 'rtl';
    try {
      act(() => uiStore.getState().openViewer(images[1], images));
      render(<FileViewer />);
      fireEvent.keyDown(window, { key: 'ArrowLeft' });
      expect(screen.getByText('image/png · 2 KB · 3 of 3')).toBeTruthy();
      fireEvent.keyDown(window, { key: 'ArrowRight' });
      fireEvent.keyDown(window, { key: 'ArrowRight' });
      expect(screen.getByText('image/png · 2 KB · 1 of 3')).toBeTruthy();
    } finally {
      document.documentElement.dir = '';
    }
  });

  it('shows fetched text, and the mapped error when the fetch fails', async () => {
    const fetchMock = vi
      .spyOn(globalThis, 'fetch')
      .mockResolvedValueOnce(new Response('line one\n<b>two</b>', { status: 200 }))
      .mockResolvedValueOnce(new Response('', { status: 404 }));
    act(() => uiStore.getState().openViewer(file('t', 'notes.txt', 'text/plain'), []));
    render(<FileViewer />);
    expect((await screen.findByText(/line one/)).tagName).toBe('PRE');
    expect(fetchMock.mock.calls[0]![1]).toMatchObject({ credentials: 'include' });
    act(() => uiStore.getState().openViewer(file('t2', 'gone.log', ''), []));
    expect(await screen.findByText("Couldn't load file")).toBeTruthy();
  });

  it('keeps frames in the browser and offers download and open in the desktop window', () => {
    const pdf = file('p', 'report.pdf', 'application/pdf');
    act(() => uiStore.getState().openViewer(pdf, []));
    const { container, unmount } = render(<FileViewer />);
    expect(container.querySelector('iframe')).toBeTruthy();
    unmount();
    (window as { __KESTRUNE__?: unknown }).__KESTRUNE__ = {
      invoke: () => Promise.resolve(),
      listen: () => () => {},
    };
    const shell = render(<FileViewer />);
    expect(shell.container.querySelector('iframe')).toBeNull();
    expect(screen.getByText('Preview not available')).toBeTruthy();
    expect(screen.getByText('Download').getAttribute('download')).toBe('report.pdf');
  });

  it('sandboxes HTML completely and gives binaries the fallback', () => {
    act(() => uiStore.getState().openViewer(file('h', 'page.html', 'text/html'), []));
    const { container } = render(<FileViewer />);
    expect(container.querySelector('iframe')?.getAttribute('sandbox')).toBe('');
    act(() => uiStore.getState().openViewer(file('b', 'blob.bin', 'application/octet-stream'), []));
    expect(
      screen.getByText(
        "This file type (application/octet-stream) can't be previewed in the browser. Download it to open locally.",
      ),
    ).toBeTruthy();
  });
});

describe('fileKind', () => {
  it.each([
    ['image/webp', 'x', 'image'],
    ['', 'scan.PDF', 'pdf'],
    ['text/markdown', 'x', 'markdown'],
    ['', 'readme.md', 'markdown'],
    ['text/html', 'x', 'html'],
    ['text/plain', 'x.html', 'html'],
    ['application/json', 'x', 'text'],
    ['', 'main.rs', 'text'],
    ['application/zip', 'a.zip', 'binary'],
  ])('%s %s → %s', (type, name, kind) => {
    expect(fileKind(type, name)).toBe(kind);
  });
});

describe('a text preview', () => {
  const served = (chunks: string[]) => {
    const bytes = chunks.map((c) => new TextEncoder().encode(c));
    let pulled = 0;
    const stream = new ReadableStream<Uint8Array>({
      pull(controller) {
        if (pulled < bytes.length) controller.enqueue(bytes[pulled++]!);
        else controller.close();
      },
    });
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(stream)),
    );
    return () => pulled;
  };
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    { name: 'a small file comes whole', chunks: ['ab', 'cd'], max: 10, text: 'abcd', cut: false },
    {
      name: 'a large one stops at the cap',
      chunks: ['abcd', 'efgh', 'ijkl', 'mnop'],
      max: 6,
      text: 'abcdef',
      cut: true,
    },
    {
      name: 'a character split by the cap is left out',
      chunks: ['ab', 'é', 'cd', 'ef'],
      max: 3,
      text: 'ab',
      cut: true,
    },
  ])('$name', async ({ chunks, max, text, cut }) => {
    const pulled = served(chunks);
    await expect(fetchPreviewText('/api/files/k/a.log', max)).resolves.toEqual({ text, cut });
    // A cut preview stops the download instead of reading the rest of the file.
    if (cut) expect(pulled()).toBeLessThan(chunks.length);
  });
});
