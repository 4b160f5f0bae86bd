import { describe, expect, it } from 'vitest';
import { clampView, cropSource, initialView, moveView, zoomView } from './crop';

const FRAME = 200;
const wide = { width: 800, height: 400 };
const tall = { width: 300, height: 900 };

describe('photo crop', () => {
  it.each([
    ['a wide photo', wide, { x: -100, y: 0, zoom: 1 }],
    ['a tall photo', tall, { x: 0, y: -200, zoom: 1 }],
    ['a square photo', { width: 50, height: 50 }, { x: 0, y: 0, zoom: 1 }],
  ])('%s starts centred and covering the frame', (_name, photo, view) => {
    expect(initialView(FRAME, photo)).toEqual(view);
  });

  it('never uncovers the frame, however far it is dragged or zoomed', () => {
    const start = initialView(FRAME, wide);
    expect(moveView(FRAME, wide, start, 500, 500)).toEqual({ x: 0, y: 0, zoom: 1 });
    expect(moveView(FRAME, wide, start, -500, -500)).toEqual({ x: -200, y: 0, zoom: 1 });
    expect(clampView(FRAME, wide, { x: 0, y: 0, zoom: 0.2 }).zoom).toBe(1);
    expect(clampView(FRAME, wide, { x: 0, y: 0, zoom: 40 }).zoom).toBe(4);
    // Zooming out from a corner pulls the photo back over the frame.
    const zoomed = moveView(FRAME, wide, zoomView(FRAME, wide, start, 3), -5000, -5000);
    expect(zoomView(FRAME, wide, zoomed, 1)).toEqual({ x: -200, y: 0, zoom: 1 });
  });

  it('zooms about the middle of the frame', () => {
    const start = initialView(FRAME, wide);
    const before = cropSource(FRAME, wide, start);
    const after = cropSource(FRAME, wide, zoomView(FRAME, wide, start, 2));
    const middle = (c: typeof before) => [c.sx + c.side / 2, c.sy + c.side / 2];
    expect(middle(after)).toEqual(middle(before));
    expect(after.side).toBe(before.side / 2);
  });

  it('reads the kept square back in photo pixels, drawn at most 512 wide and never upscaled', () => {
    expect(cropSource(FRAME, wide, initialView(FRAME, wide))).toEqual({
      sx: 200,
      sy: 0,
      side: 400,
      output: 400,
    });
    const big = { width: 4000, height: 3000 };
    expect(cropSource(FRAME, big, initialView(FRAME, big)).output).toBe(512);
    const tiny = { width: 1, height: 1 };
    expect(cropSource(FRAME, tiny, initialView(FRAME, tiny)).output).toBe(1);
  });
});
