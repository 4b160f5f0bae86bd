export { RunPills } from './RunPills';
export { installRunActivity } from './listener';
