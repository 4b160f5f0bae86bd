export { FileViewer, FileViewerPanel } from './FileViewer';
