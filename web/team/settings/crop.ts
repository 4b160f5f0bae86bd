// Where a photo sits inside the square crop frame: the frame is always covered, zoom keeps the middle of
// the frame still, and the kept square is read back in the photo's own pixels for drawing.

export interface CropView {
  /** Top-left corner of the shown photo, relative to the frame, in frame pixels (never positive). */
  x: number;
  y: number;
  /** 1 covers the frame exactly; larger shows less of the photo. */
  zoom: number;
}

export interface PhotoSize {
  width: number;
  height: number;
}

export const MIN_ZOOM = 1;
export const MAX_ZOOM = 4;
export const OUTPUT_SIDE = 512;

/** Frame pixels per photo pixel at a zoom. */
export function cropScale(frame: number, photo: PhotoSize, zoom: number): number {
  return Math.max(frame / photo.width, frame / photo.height) * zoom;
}

/** The view moved back so that the photo covers the whole frame. */
export function clampView(frame: number, photo: PhotoSize, view: CropView): CropView {
  const zoom = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, view.zoom));
  const s = cropScale(frame, photo, zoom);
  const clamp = (v: number, shown: number) => Math.min(0, Math.max(frame - shown, v));
  return { x: clamp(view.x, photo.width * s), y: clamp(view.y, photo.height * s), zoom };
}

/** The photo centred in the frame at the smallest zoom. */
export function initialView(frame: number, photo: PhotoSize): CropView {
  const s = cropScale(frame, photo, MIN_ZOOM);
  return clampView(frame, photo, {
    x: (frame - photo.width * s) / 2,
    y: (frame - photo.height * s) / 2,
    zoom: MIN_ZOOM,
  });
}

/** A new zoom that keeps the photo point under the frame's middle where it was. */
export function zoomView(frame: number, photo: PhotoSize, view: CropView, zoom: number): CropView {
  const before = cropScale(frame, photo, view.zoom);
  const next = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
  const after = cropScale(frame, photo, next);
  const mid = frame / 2;
  return clampView(frame, photo, {
    x: mid - ((mid - view.x) / before) * after,
    y: mid - ((mid - view.y) / before) * after,
    zoom: next,
  });
}

export function moveView(frame: number, photo: PhotoSize, view: CropView, dx: number, dy: number): CropView {
  return clampView(frame, photo, { ...view, x: view.x + dx, y: view.y + dy });
}

/** The kept square in photo pixels, and the side of the image drawn from it (never upscaled past the photo). */
export function cropSource(
  frame: number,
  photo: PhotoSize,
  view: CropView,
): { sx: number; sy: number; side: number; output: number } {
  const s = cropScale(frame, photo, view.zoom);
  const side = frame / s;
  return {
    sx: Math.max(0, -view.x / s),
    sy: Math.max(0, -view.y / s),
    side,
    output: Math.max(1, Math.min(OUTPUT_SIDE, Math.round(side))),
  };
}
