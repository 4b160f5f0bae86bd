// Team billing as other features use it: the compact credit box.
export { CreditBox } from './CreditBox';
