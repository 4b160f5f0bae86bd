// The thread side panel.
export { ThreadPanel, type ThreadPanelProps } from './ThreadPanel';
