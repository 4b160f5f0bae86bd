// Files dragged over a conversation or a thread are attached to its composer; while they are held over it
// the area shows where they will go. Elsewhere in the page a dropped file is refused, so the browser (or the
// desktop window) never replaces the app with the file.
import { useEffect, useRef, useState, type DragEvent } from 'react';
import { Upload } from 'lucide-react';
import { useT } from '@/i18n';
import { dragHasFiles } from './uploads';

export interface FileDropHandlers {
  onDragEnter(e: DragEvent): void;
  onDragOver(e: DragEvent): void;
  onDragLeave(e: DragEvent): void;
  onDrop(e: DragEvent): void;
}

/** Drag handlers for an area that takes files, and whether files are held over it now. */
export function useFileDrop(onFiles: ((files: File[]) => void) | null): {
  dragging: boolean;
  handlers: FileDropHandlers | Record<string, never>;
} {
  const [dragging, setDragging] = useState(false);
  // Entering a child fires enter on it before leave on the parent, so the area counts what it is inside.
  const depth = useRef(0);
  if (!onFiles) return { dragging: false, handlers: {} };
  const reset = () => {
    depth.current = 0;
    setDragging(false);
  };
  return {
    dragging,
    handlers: {
      onDragEnter: (e) => {
        if (!dragHasFiles(e.dataTransfer.types)) return;
        e.preventDefault();
        depth.current += 1;
        setDragging(true);
      },
      onDragOver: (e) => {
        if (!dragHasFiles(e.dataTransfer.types)) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'copy';
      },
      onDragLeave: (e) => {
        if (!dragHasFiles(e.dataTransfer.types)) return;
        depth.current = Math.max(0, depth.current - 1);
        if (depth.current === 0) setDragging(false);
      },
      onDrop: (e) => {
        if (!dragHasFiles(e.dataTransfer.types)) return;
        e.preventDefault();
        reset();
        const files = Array.from(e.dataTransfer.files);
        if (files.length > 0) onFiles(files);
      },
    },
  };
}

/** The visible target over an area while files are held over it. */
export function DropOverlay() {
  const { p } = useT();
  return (
    <div className="file-drop-overlay" aria-hidden="true">
      <Upload size={28} aria-hidden="true" />
      <span>{p('Drop files to attach them')}</span>
    </div>
  );
}

/**
 * Refuses files dropped outside an area that takes them. Without this the browser opens the file in place
 * of the app. Installed once per composer; handlers run after the areas' own, which already took the drop.
 */
export function useRefuseStrayDrops() {
  useEffect(() => {
    const over = (e: globalThis.DragEvent) => {
      if (e.defaultPrevented || !dragHasFiles(e.dataTransfer?.types)) return;
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'none';
    };
    const drop = (e: globalThis.DragEvent) => {
      if (dragHasFiles(e.dataTransfer?.types)) e.preventDefault();
    };
    window.addEventListener('dragover', over);
    window.addEventListener('drop', drop);
    return () => {
      window.removeEventListener('dragover', over);
      window.removeEventListener('drop', drop);
    };
  }, []);
}
