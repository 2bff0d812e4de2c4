-- Tables of a Quorvane shop backend.
--
-- Ids are text, as the program's local rows have them; a business's id is
-- its owner's account id. Date-times are integer milliseconds since the
-- epoch, money is integer centavos, weights and quantities are reals.
-- Columns other than the keys may be left out by a write: the program
-- sends whole local rows, except the shop profile, which relies on the
-- defaults below.

begin;

create table public.businesses (
    id text primary key,
    business_id text unique,  -- the short ID employees type or scan; filled on insert
    name text,
    owner_name text,
    email text,
    mobile text
);

create table public.business_members (
    id text primary key default gen_random_uuid()::text,
    business_id text not null references public.businesses (id) on delete cascade,
    user_id text not null,
    role text check (role in ('owner', 'manager', 'cashier', 'staff', 'delivery')),
    branch_id text,
    unique (business_id, user_id)
);
create index business_members_user_id_idx on public.business_members (user_id);

create table public.profiles (
    id text primary key,  -- the account's id
    full_name text,
    email text
);
create index profiles_email_idx on public.profiles (lower(email));

-- The thirteen synced tables: the local columns in snake case.

create table public.orders (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    branch_id text,
    order_number text,
    claim_number text,
    customer_id text,
    order_type text,
    status text,
    priority text,
    total_amount bigint,
    amount_paid bigint,
    balance bigint,
    payment_status text,
    delivery_address text,
    delivery_fee bigint,
    estimated_completion_date bigint,
    created_at bigint,
    updated_at bigint,
    release_date bigint,
    created_by text,
    created_device_id text,
    special_instructions text,
    condition_notes text,
    sync_status text,
    is_deleted boolean not null default false
);

create table public.order_items (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    order_id text,
    category text,
    weight double precision,
    price_per_kg bigint,
    subtotal bigint,
    sync_status text
);

create table public.order_services (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    order_id text,
    service_name text,
    price bigint,
    pricing_type text,
    quantity bigint,
    subtotal bigint,
    sync_status text
);

create table public.order_add_ons (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    order_id text,
    product_name text,
    quantity bigint,
    unit_price bigint,
    total_price bigint,
    inventory_linked boolean,
    inventory_item_id text,
    sync_status text
);

create table public.payments (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    order_id text,
    amount bigint,
    method text,
    reference_number text,
    payment_date bigint,
    recorded_by text,
    sync_status text
);

create table public.customers (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    name text,
    phone text,
    address text,
    notes text,
    created_at bigint,
    updated_at bigint,
    last_order_date bigint,
    sync_status text,
    is_deleted boolean not null default false
);

create table public.branches (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    name text,
    address text,
    created_at bigint,
    updated_at bigint,
    sync_status text,
    is_deleted boolean not null default false
);

create table public.inventory_items (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    branch_id text,
    name text,
    category text,
    sku text,
    current_qty double precision,
    unit text,
    min_stock_level double precision,
    purchase_cost bigint,
    selling_price bigint,
    supplier text,
    image_path text,
    created_at bigint,
    updated_at bigint,
    sync_status text,
    is_deleted boolean not null default false
);

create table public.inventory_movements (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    inventory_id text,
    previous_qty double precision,
    change_qty double precision,
    new_qty double precision,
    reason text,
    employee_id text,
    date bigint,
    sync_status text
);

create table public.shop_services (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    branch_id text,
    name text,
    price bigint,
    pricing_type text,
    min_charge bigint,
    min_weight double precision,
    estimated_duration text,
    is_active boolean,
    category text,
    sync_status text
);

create table public.expenses (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    branch_id text,
    amount bigint,
    category text,
    description text,
    expense_date bigint,
    payment_method text,
    recorded_by text,
    receipt_photo_path text,
    is_voided boolean,
    void_reason text,
    sync_status text,
    is_deleted boolean not null default false
);

create table public.shop_settings (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    shop_name text,
    address text,
    phone text,
    email text,
    logo_path text,
    receipt_header text,
    receipt_footer text,
    business_hours text,
    currency text default 'PHP',
    currency_symbol text default '₱',
    tax_enabled boolean default false,
    tax_rate double precision default 0,
    gcash_qr_path text,
    maya_qr_path text,
    gcash_number text,
    maya_number text,
    show_logo boolean default true,
    show_shop_name boolean default true,
    show_contact boolean default true,
    show_address boolean default true,
    show_service boolean default true,
    show_date boolean default true,
    show_type boolean default true,
    show_laundry_items boolean default true,
    show_add_ons boolean default true,
    show_subtotal boolean default true,
    show_total boolean default true,
    show_paid boolean default true,
    show_balance boolean default true,
    show_claim_stub boolean default true,
    created_at bigint,
    updated_at bigint,
    sync_status text,
    is_deleted boolean not null default false
);

create table public.sms_templates (
    id text primary key default gen_random_uuid()::text,
    business_id text not null,
    received text,
    ready text,
    payment text,
    updated_at bigint,
    sync_status text
);

-- Every synced read and realtime filter is by business.
do $$
declare
    t text;
begin
    foreach t in array array['orders', 'order_items', 'order_services', 'order_add_ons', 'payments', 'customers',
                             'branches', 'inventory_items', 'inventory_movements', 'shop_services', 'expenses',
                             'shop_settings', 'sms_templates']
    loop
        execute format('create index %I on public.%I (business_id)', t || '_business_id_idx', t);
    end loop;
end
$$;

commit;
