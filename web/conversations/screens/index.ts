export { ChannelScreen } from './ChannelScreen';
export { DmScreen } from './DmScreen';
export { useDirectory, type DirectoryMember } from './directory';
export { CreateChannelButton, CreateChannelDialog } from './CreateChannelDialog';
export { channelSlots, type AboveTimelineProps } from './slots';
