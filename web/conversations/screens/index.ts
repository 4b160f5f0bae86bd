export { ChannelScreen } from './ChannelScreen';
export { DmScreen } from './DmScreen';
export { CreateChannelButton, CreateChannelDialog } from './CreateChannelDialog';
