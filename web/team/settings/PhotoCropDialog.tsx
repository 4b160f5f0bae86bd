// Choosing the square of a new profile photo before it is uploaded: drag or arrow keys move the photo,
// + and − (or the slider) zoom, and the kept square is drawn to a canvas and sent as a PNG.
import { useEffect, useId, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { useT } from '@/i18n';
import { Dialog } from '@/ui/Dialog';
import { Alert } from '@/ui/Field';
import {
  cropSource,
  initialView,
  MAX_ZOOM,
  MIN_ZOOM,
  moveView,
  zoomView,
  type CropView,
  type PhotoSize,
} from './crop';

const FRAME = 240;
const STEP = 8;
const BIG_STEP = 40;
const ZOOM_STEP = 0.25;

function drawCrop(image: HTMLImageElement, photo: PhotoSize, view: CropView): Promise<Blob | null> {
  const { sx, sy, side, output } = cropSource(FRAME, photo, view);
  const canvas = document.createElement('canvas');
  canvas.width = output;
  canvas.height = output;
  const context = canvas.getContext('2d');
  if (!context) return Promise.resolve(null);
  context.imageSmoothingQuality = 'high';
  context.drawImage(image, sx, sy, side, side, 0, 0, output, output);
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}

export function PhotoCropDialog({
  file,
  onCancel,
  onCropped,
}: {
  file: Blob;
  onCancel(): void;
  onCropped(photo: Blob): void;
}) {
  const { t } = useT();
  const hintId = useId();
  const image = useRef<HTMLImageElement>(null);
  const drag = useRef<{ pointer: number; x: number; y: number } | null>(null);
  const [url] = useState(() => URL.createObjectURL(file));
  const [photo, setPhoto] = useState<PhotoSize | null>(null);
  const [view, setView] = useState<CropView | null>(null);
  const [failed, setFailed] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => () => URL.revokeObjectURL(url), [url]);

  const loaded = () => {
    const el = image.current;
    if (!el || !el.naturalWidth || !el.naturalHeight) {
      setFailed(true);
      return;
    }
    const size = { width: el.naturalWidth, height: el.naturalHeight };
    setPhoto(size);
    setView(initialView(FRAME, size));
  };

  const move = (dx: number, dy: number) => {
    if (photo && view) setView(moveView(FRAME, photo, view, dx, dy));
  };
  const zoomTo = (zoom: number) => {
    if (photo && view) setView(zoomView(FRAME, photo, view, zoom));
  };

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (!view) return;
    const step = e.shiftKey ? BIG_STEP : STEP;
    const moves: Record<string, [number, number]> = {
      ArrowLeft: [-step, 0],
      ArrowRight: [step, 0],
      ArrowUp: [0, -step],
      ArrowDown: [0, step],
    };
    if (moves[e.key]) move(...moves[e.key]);
    else if (e.key === '+' || e.key === '=') zoomTo(view.zoom + ZOOM_STEP);
    else if (e.key === '-' || e.key === '_') zoomTo(view.zoom - ZOOM_STEP);
    else return;
    e.preventDefault();
  };

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    drag.current = { pointer: e.pointerId, x: e.clientX, y: e.clientY };
    e.currentTarget.setPointerCapture(e.pointerId);
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const from = drag.current;
    if (!from || from.pointer !== e.pointerId) return;
    drag.current = { pointer: e.pointerId, x: e.clientX, y: e.clientY };
    move(e.clientX - from.x, e.clientY - from.y);
  };
  const endDrag = () => {
    drag.current = null;
  };

  const save = async () => {
    if (!image.current || !photo || !view || busy) return;
    setBusy(true);
    const cropped = await drawCrop(image.current, photo, view);
    setBusy(false);
    if (cropped) onCropped(cropped);
    else setFailed(true);
  };

  const shown = photo && view ? cropSource(FRAME, photo, view) : null;
  const scale = shown ? FRAME / shown.side : 1;
  return (
    <Dialog title={t('profile.crop.title')} closable={!busy} onClose={onCancel}>
      <div
        className="photo-crop"
        dir="ltr"
        role="group"
        tabIndex={0}
        aria-label={t('profile.crop.area')}
        aria-describedby={hintId}
        style={{ width: FRAME, height: FRAME }}
        onKeyDown={onKeyDown}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
      >
        <img
          ref={image}
          src={url}
          alt=""
          draggable={false}
          onLoad={loaded}
          onError={() => setFailed(true)}
          style={
            photo && view
              ? {
                  width: photo.width * scale,
                  height: photo.height * scale,
                  transform: `translate(${view.x}px, ${view.y}px)`,
                }
              : { visibility: 'hidden' }
          }
        />
      </div>
      <p id={hintId} className="muted small">
        {t('profile.crop.hint')}
      </p>
      <label className="photo-crop__zoom">
        <span>{t('profile.crop.zoom')}</span>
        <input
          type="range"
          min={MIN_ZOOM}
          max={MAX_ZOOM}
          step={ZOOM_STEP}
          value={view?.zoom ?? MIN_ZOOM}
          disabled={!view}
          onChange={(e) => zoomTo(Number(e.target.value))}
        />
      </label>
      <Alert>{failed ? t('profile.err.invalid_avatar') : null}</Alert>
      <div className="dialog__actions">
        <button type="button" className="btn" disabled={busy} onClick={onCancel}>
          {t('ui.cancel')}
        </button>
        <button
          type="button"
          className="btn btn--primary"
          disabled={!view || busy || failed}
          onClick={() => void save()}
        >
          {t('profile.crop.save')}
        </button>
      </div>
    </Dialog>
  );
}
