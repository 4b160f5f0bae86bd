import { translateKey } from '@/i18n';

/** Shown instead of the application when the shell gave no usable configuration; boot stops here. */
export function BootErrorScreen({ error }: { error: string }) {
  return (
    <div className="bw-fullscreen" role="alert">
      <p>{translateKey('shell.bootError', { error })}</p>
    </div>
  );
}
