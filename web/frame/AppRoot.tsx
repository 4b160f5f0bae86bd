import { BrowserRouter } from 'react-router-dom';
import { DeepLinkRouterMount } from '@/boot/DeepLinkRouter';
import { publishLoginProof } from '@/auth/loginProof';
import '@/ui/tokens.css';
import '@/ui/base.css';
import '@/ui/components.css';
import './frame.css';
import { AppEffects } from './AppEffects';
import { AppRoutes } from './routes';
import { StatusStack } from './StatusStack';
import { ToastHost } from '@/ui/toast';

/** The router and everything below it; boot wraps this in the error boundary and the query cache. */
export function AppRoot() {
  return (
    <BrowserRouter>
      <AppEffects />
      <DeepLinkRouterMount onLoginProof={publishLoginProof} />
      <AppRoutes />
      <StatusStack />
      <ToastHost />
    </BrowserRouter>
  );
}
